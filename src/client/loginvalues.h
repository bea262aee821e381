#pragma once

#include <QByteArray>

namespace farbidder::app {

// The values the log-in procedure sets and the clock controller reads; empty until a log-in.
struct TLoginValues {
    QByteArray OwnBuyerNetworkId; // the buyer's network id, upper case: the sender of everything
    QByteArray CentralNetworkId;  // the central system's network id
    QByteArray CentralAddress;
    QByteArray DataServerHost;
    int DataServerPort = 0;  // 0: the data-server client keeps its own port
    bool LanBuyer = false;   // the buyer connects through the hall's LAN
    QByteArray LoginBuyerId; // the buyer id as typed at this log-in; names the buyer's data
};

} // namespace farbidder::app
