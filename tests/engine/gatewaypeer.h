#pragma once

#include "messaging/messagemanager.h"

#include <map>

namespace farbidder::test {

using PartValues = std::map<QByteArray, QByteArray>;

constexpr int kGatewayPort = 8528;
constexpr int kGatewayConnection = 2;

// A gateway engine "2201GE01" over real TCP: a server on its own loopback address that sends the
// clock group to off-site buyers and records what they send back ("<trigger>" and "<sender>"
// beside the part values).
struct GatewayPeer {
    explicit GatewayPeer(const QByteArray& address);
    // A typed send of the group; false when no route reaches the addressee. Parts not given
    // are sent as "0".
    bool Send(const char* trigger, const QByteArray& addressee, const PartValues& values);

    messaging::TQMXMessageManager manager;
    QList<PartValues> received;
};

// The off-site buyer "BUYER7" with its connection "GatewayCon" to the gateway.
void SetUpBuyer(messaging::TQMXMessageManager& buyer, const QByteArray& gatewayAddress,
                const QByteArray& buyerAddress);
// Makes gateway and buyer know each other and opens the buyer's connection; true once the
// gateway has answered the buyer's join.
bool LinkBuyer(messaging::TQMXMessageManager& buyer, GatewayPeer& gateway,
               const QByteArray& gatewayAddress, const QByteArray& buyerAddress);

} // namespace farbidder::test
