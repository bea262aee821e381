#pragma once

#include "messaging/messagemanager.h"

namespace farbidder::protocol {

// How the clock controller and the clock engine adapt the loaded clock routing table at run time.
// An off-site buyer reaches the central system and the gateway engine of its clock over TCP.

constexpr int kUnicastGeneralId = 1;
constexpr int kGatewayConnectionId = 2;
constexpr char kGatewayConnectionName[] = "GatewayCon";
constexpr int kCentralSystemPort = 8527;
constexpr int kGatewayEnginePort = 8528;
constexpr int kTcpConnectTimeoutMs = 5000;

// At start-up "UnicastGeneral" becomes a TCP client without address and with port 0, which
// keeps it closed when the own identity is registered.
void MakeUnicastTcpClient(messaging::TQMXConnectionCollection& connections);

// At connect: "UnicastGeneral" points at the central system; it opens when that is linked.
void PointUnicastAtCentralSystem(messaging::TQMXConnectionCollection& connections,
                                 const QByteArray& address);

// When a clock is chosen: the TCP client "GatewayCon" to its gateway engine (reused when one is
// left over), and the first routes of "LineCheckMessage" and "FarbidderToClock" of an
// "InternetBuyer" go over it.
messaging::TQMXConnectionInfo&
AddGatewayConnection(messaging::TQMXConnectionCollection& connections,
                     messaging::TQMXAppTypeInfoCollection& types, const QByteArray& gatewayAddress);

// The clock engine's own group goes from an "InternetBuyer" to the gateway engine over
// "GatewayCon"; added once however often a clock is chosen.
void RouteGroupOverGateway(messaging::TQMXAppTypeInfoCollection& types, const QByteArray& group);

// When the clock is left: every "GatewayCon" is closed and deleted. The redirected routes keep
// the name, so the next clock's gateway connection takes them over.
void RemoveGatewayConnections(messaging::TQMXMessageManager& manager);

} // namespace farbidder::protocol
