#pragma once

#include "messaging/frames.h"

#include <memory>
#include <vector>

namespace farbidder::messaging {

class TQMXConnectionCollection;

struct TQMXConnectionServerSettingsInfo {
    QByteArray ApplicationType;
    bool IsServer = false;
    int MinLocalport = 0;
    int maxlocalport = 0;
};

// One configured connection of the manager and its receive state.
class TQMXConnectionInfo {
public:
    explicit TQMXConnectionInfo(TQMXConnectionCollection& owner);

    int ConnectionID = 0;
    TQMXConnectiontype ConnectionType = TQMXConnectiontype::ctMultiCast;
    QByteArray NetworkAddress;
    int NetworkPort = 0;
    TQMXControlChars ControlChars;
    int CheckaliveInterval = 0;
    QByteArray HostNetworkId;
    int RemoteLocationId = 0;
    TQMXDataInEvent OnDataIn;
    int Comport = 0;
    int Baud = 0;
    bool AutoOpen = false;
    int MinDelayonSend = 0;
    std::vector<TQMXConnectionServerSettingsInfo> UdpServerSettings;
    int ConnectionTimeout = 0;

    const QByteArray& Name() const { return name_; }
    // Refused, with an error report, when another connection has that name (case-insensitive).
    bool SetName(const QByteArray& name);
    const QByteArray& name() const { return name_; }

    // Bytes received that do not yet make a whole frame.
    QByteArray PendingInput;
    // The number the peer gave us in its join answer; the plain layout sends it on UDP unicast.
    int AssignedClientId = 0;

private:
    TQMXConnectionCollection& owner_;
    QByteArray name_;
};

class TQMXConnectionCollection {
public:
    using ErrorReporter = std::function<void(const QByteArray& text)>;
    explicit TQMXConnectionCollection(ErrorReporter reportError);

    TQMXConnectionInfo& Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TQMXConnectionInfo* getConnectionInfo(int index) const;
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    TQMXConnectionInfo* ConnectionById(int id) const;
    TQMXConnectionInfo* ConnectionByName(QByteArrayView name) const;
    TQMXConnectionInfo* ConnectionByPortandType(int port, TQMXConnectiontype type) const;

private:
    friend class TQMXConnectionInfo;
    ErrorReporter reportError_;
    std::vector<std::unique_ptr<TQMXConnectionInfo>> items_;
};

} // namespace farbidder::messaging
