#pragma once

#include "messaging/frames.h"
#include "messaging/inputcutter.h"
#include "messaging/peers.h"
#include "support/timer.h"

#include <memory>
#include <vector>

namespace farbidder::messaging {

class TQMXConnectionCollection;
class TQMXTransport;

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
    ~TQMXConnectionInfo();
    TQMXConnectionInfo(const TQMXConnectionInfo&) = delete;
    TQMXConnectionInfo& operator=(const TQMXConnectionInfo&) = delete;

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
    StreamInput PendingInput;
    // The number the peer gave us in its join answer; the plain layout sends it on UDP unicast.
    int AssignedClientId = 0;

    // The manager's local address, as this connection's interface.
    QByteArray NetworkInterface;
    // Set by a gateway that carries this connection for us; -1 until then.
    int RemoteConnectionId = -1;
    bool ViaGateway = false;
    // 1 … 99998, then again from 1.
    int NextMulticastSerial();

    // Runs while a join waits for its answer; the first connect waits for it too.
    std::unique_ptr<support::ITimer> JoinTimer;
    std::chrono::milliseconds JoinInterval{10000};
    std::unique_ptr<support::ITimer> CheckAliveTimer;

    // Peers; they exist only while the connection is open.
    TQMXClientConnectionCollection ClientConnections;
    TQMXClientConnectionCollection AcceptedClients;
    TQMXRemoteHostCollection RemoteHosts;
    void ClearPeers();

    // Created at the first opening and kept, so that closing from inside one of its own events
    // never destroys the socket that raised it.
    std::unique_ptr<TQMXTransport> Transport;

private:
    int multicastSerial_ = 0;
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
    // Removes a connection; it is destroyed once the event loop is back, so a handler may delete
    // the connection whose input it is handling.
    void Delete(TQMXConnectionInfo* connection);
    void Clear();

private:
    friend class TQMXConnectionInfo;
    ErrorReporter reportError_;
    std::vector<std::unique_ptr<TQMXConnectionInfo>> items_;
    using Graveyard = std::vector<std::unique_ptr<TQMXConnectionInfo>>;
    std::shared_ptr<Graveyard> deleted_ = std::make_shared<Graveyard>();
};

} // namespace farbidder::messaging
