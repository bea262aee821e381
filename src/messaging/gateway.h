#pragma once

#include <QByteArray>
#include <vector>

namespace farbidder::messaging {

struct TQMXGatewaySettings {
    bool IsGateway = false;
    QByteArray GatewayNetworkId;
    QByteArray GatewayAddress;
    int GatewayPort = 0;
    // The connection that leads to the gateway (on a gateway: its own unicast connection to
    // the clients); -1 = none.
    int Gatewayconnectionid = -1;
    bool CanMultiCast = false;
    int Gatewaylocationid = 0;
    int CheckAliveInterval = 0;
};

// A location announced to a gateway: the network ids from FirstNetworkid to LastNetworkid (in
// text order) are reached through FirstNetworkid.
struct TQMXLocationInfo {
    int FirstLocationid = 0;
    int LastLocationid = 0;
    QByteArray FirstNetworkid;
    QByteArray LastNetworkid;

    bool Covers(const QByteArray& networkId) const
    {
        return networkId >= FirstNetworkid && networkId <= LastNetworkid;
    }
    bool operator==(const TQMXLocationInfo&) const = default;
};
using TQMXLocationCollection = std::vector<TQMXLocationInfo>;

// Excluded network ids travel as one text; any of ";", "," or a blank separates them.
bool IsExcluded(const QByteArray& excluded, const QByteArray& networkId);

} // namespace farbidder::messaging
