#pragma once

#include "hall/eventlog.h"
#include "hall/hallconfig.h"
#include "protocol/clockcomponent.h"
#include "support/trafficencryption.h"

namespace farbidder::hall {

// The central system's multicast group: the clock information and settings for whoever in the
// hall listens to it (a slave clock, a monitor, a client that joins the group), encrypted like
// the buyers' lines. The log-in response names the group and its port.
class TCentralMulticast {
public:
    TCentralMulticast(const TCentralConfig& config, TEventLog& log);
    ~TCentralMulticast();
    TCentralMulticast(const TCentralMulticast&) = delete;
    TCentralMulticast& operator=(const TCentralMulticast&) = delete;

    // Nothing to open without a group; false with `error` set when the port cannot be bound.
    bool Open(QString& error);
    void Close();
    bool IsOpen() const { return open_; }

    void SendClockInformation(const TGatewayConfig& gateway);
    void SendClockSettings(const TGatewayConfig& gateway);

private:
    const TCentralConfig& config_;
    TEventLog& log_;
    support::TQmxEncryption cipher_;
    bool open_ = false;
    protocol::TVILOSqErLo component_;
};

} // namespace farbidder::hall
