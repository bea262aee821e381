#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <vector>

namespace farbidder::messaging {

// The routing data says, per application type, which connections an application of that type
// opens and over which connection each message group reaches which receiver type. Names here
// compare exactly: every application of the system carries the same table.

struct TQMXActiveconnectionInfo {
    QByteArray connectionName;
    // The type expected at the other end; linking a peer of this type opens the connection.
    QByteArray ApplicationType;
};

struct TQMXSEndRouteInfo {
    QByteArray ApplicationType;
    QByteArray ConnectionName;
};

struct TQMXReceiveRouteInfo {
    QByteArray ApplicationType;
    QByteArray SendConnectionName;
    QByteArray ReceiveConnectionName;
};

struct TQMXMessageRoutingInfo {
    QByteArray MessageGroup;
    std::vector<TQMXSEndRouteInfo> SendRoutes;
    std::vector<TQMXReceiveRouteInfo> ReceiveRoutes;
};

struct TQMXapptypeInfo {
    QByteArray Name;
    std::vector<TQMXActiveconnectionInfo> ActivateTheseConnections;
    std::vector<TQMXMessageRoutingInfo> MessageRouting;

    // The routing entry of a message group, or null.
    TQMXMessageRoutingInfo* RoutingOf(QByteArrayView group);
    const TQMXMessageRoutingInfo* RoutingOf(QByteArrayView group) const;
    bool Activates(QByteArrayView connectionName) const;
};

// Items keep their addresses while others are added.
class TQMXAppTypeInfoCollection {
public:
    TQMXapptypeInfo& Add();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TQMXapptypeInfo& operator[](int index) { return items_[static_cast<size_t>(index)]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    TQMXapptypeInfo* ByName(QByteArrayView name);
    const TQMXapptypeInfo* ByName(QByteArrayView name) const;

private:
    std::deque<TQMXapptypeInfo> items_;
};

} // namespace farbidder::messaging
