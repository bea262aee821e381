#pragma once

#include "messaging/messagingtypes.h"
#include "support/timer.h"

#include <chrono>
#include <deque>
#include <memory>

namespace farbidder::messaging {

struct TQMXCertifiedMessagingSettings;

// A message waiting to be sent again: an automatic resend copy, or a certified message that
// waits for its acknowledgement.
struct TQMXCMsgQueueInfo {
    TQMXMessageStruc queuedMessage;
    std::chrono::steady_clock::time_point ExpirationTime;
    int ResendCount = 0;
    bool DeleteafterResend = false;
};

// The resend queue of one message definition, with its timer (running only while entries
// wait).
class TQMXCMsgQueueCollection {
public:
    TQMXCMsgQueueCollection(const TQMXCertifiedMessagingSettings& settings,
                            const support::TimerFactory& timers, support::SteadyClock clock);

    // Sends a copy again (the record carries its sender, so it keeps its numbers).
    std::function<void(TQMXMessageStruc& copy)> OnResend;
    // A certified message resent three times without an acknowledgement.
    std::function<void(const TQMXMessageStruc& message)> OnGiveUp;

    void Enqueue(const TQMXMessageStruc& message, bool deleteAfterResend);
    // Removes every entry to that addressee with those numbers.
    void RemoveAcknowledged(QByteArrayView networkId, int serialNumber, int messageSerial);
    // Removes every entry that would be sent again on that connection (it was closed).
    void RemoveConnection(int connectionId);
    // Applies the settings' capacity (also after the capacity was lowered).
    void Trim();

    int Count() const { return static_cast<int>(entries_.size()); }
    const TQMXCMsgQueueInfo& operator[](int index) const
    {
        return entries_[static_cast<size_t>(index)];
    }
    bool TimerRunning() const { return timer_->IsActive(); }

private:
    void RemoveIf(const std::function<bool(const TQMXMessageStruc&)>& matches);
    void ResendDue();
    void StartTimerIfWaiting();

    const TQMXCertifiedMessagingSettings& settings_;
    support::SteadyClock clock_;
    std::unique_ptr<support::ITimer> timer_;
    std::deque<TQMXCMsgQueueInfo> entries_;
};

} // namespace farbidder::messaging
