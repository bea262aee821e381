#pragma once

#include "hall/hallconfig.h"

namespace farbidder::hall {

// What the central system tells about a clock, over a buyer's line and over its multicast group
// alike: `send` is the typed send of the message, called with its parts in wire order.

// ClockId, AuctionName, AuctionShortName, AuctionHasLists, IPAddressClock, GEnginePrivateIP,
// Stacks, ClusterId, ExtraData.
template <typename Send> void SendClockInformation(const TGatewayConfig& gateway, Send&& send)
{
    send(gateway.Clock.Clock, gateway.AuctionName, gateway.AuctionShortName, true,
         gateway.ClockAddress(), gateway.LanAddress(), false, gateway.NetworkId, QByteArray());
}

// ClockId, ClockUpSpeed, ClockDownSpeed, SetBackSteps, GoodConnection, AverageConnection,
// PoorConnection, MaxInputTime.
template <typename Send> void SendClockSettings(const TGatewayConfig& gateway, Send&& send)
{
    send(gateway.Clock.Clock, gateway.Clock.UpSpeedMs, gateway.Clock.DownSpeedMs,
         gateway.SetBackSteps, gateway.GoodConnection, gateway.AverageConnection,
         gateway.PoorConnection, gateway.MaxInputTime);
}

} // namespace farbidder::hall
