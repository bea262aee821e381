/*
 * Holds one definition's waiting messages in a deque and drives them from a single timer that runs
 * every ResendInterval milliseconds while entries wait. Enqueue adds an entry, or counts one more
 * resend for the same addressee and numbers. ResendDue walks the due entries: a certified one is
 * given up after three counted resends, and any other goes to OnResend. An automatic entry is sent
 * once more with message serial 2 and then dropped. Acknowledgements and closed connections remove
 * entries through RemoveIf.
 */
#include "messaging/certifiedqueue.h"

#include "messaging/messagedefinitions.h"

#include <algorithm>

namespace farbidder::messaging {

namespace {

std::chrono::milliseconds Ms(int value)
{
    return std::chrono::milliseconds(value);
}

} // namespace

TQMXCMsgQueueCollection::TQMXCMsgQueueCollection(const TQMXCertifiedMessagingSettings& settings,
                                                 const support::TimerFactory& timers,
                                                 support::SteadyClock clock)
    : settings_(settings), clock_(std::move(clock)), timer_(timers())
{
    timer_->OnTimeout = [this] { ResendDue(); };
}

void TQMXCMsgQueueCollection::Enqueue(const TQMXMessageStruc& message, bool deleteAfterResend)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TQMXCMsgQueueInfo& e) {
        const TQMXMessageStruc& q = e.queuedMessage;
        return q.DestinationNetworkId == message.DestinationNetworkId &&
               q.SerialNumber == message.SerialNumber && q.MessageSerial == message.MessageSerial;
    });
    // A message enqueued again, as a certified resend does from OnResend, updates its entry and
    // counts one more resend instead of adding a second entry.
    if (it != entries_.end())
        ++it->ResendCount;
    else
        it = entries_.insert(entries_.end(), TQMXCMsgQueueInfo{});
    it->queuedMessage = message;
    it->DeleteafterResend = deleteAfterResend;
    // An automatic copy waits one resend interval; a certified message waits its time to live.
    it->ExpirationTime =
        clock_() + Ms(deleteAfterResend ? settings_.ResendInterval : settings_.TTL);
    StartTimerIfWaiting();
    Trim();
}

void TQMXCMsgQueueCollection::Trim()
{
    // Past capacity, ctDeleteNew removes nothing here; the other types drop QueueCapacityDelta
    // entries from the front, clamped to 0..size. With capacity 10 and delta 3, an eleventh entry
    // drops the first three and leaves 8.
    if (Count() > settings_.QueueCapacity &&
        settings_.QueueCapacityType != TQMXQueueCapacityType::ctDeleteNew) {
        const auto drop = std::min<size_t>(
            static_cast<size_t>(std::max(0, settings_.QueueCapacityDelta)), entries_.size());
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    StartTimerIfWaiting();
}

void TQMXCMsgQueueCollection::RemoveAcknowledged(QByteArrayView networkId, int serialNumber,
                                                 int messageSerial)
{
    RemoveIf([&](const TQMXMessageStruc& q) {
        return q.DestinationNetworkId == networkId && q.SerialNumber == serialNumber &&
               q.MessageSerial == messageSerial;
    });
}

void TQMXCMsgQueueCollection::RemoveConnection(int connectionId)
{
    RemoveIf([&](const TQMXMessageStruc& q) { return q.ConnectionId == connectionId; });
}

void TQMXCMsgQueueCollection::RemoveIf(const std::function<bool(const TQMXMessageStruc&)>& matches)
{
    std::erase_if(entries_, [&](const TQMXCMsgQueueInfo& e) { return matches(e.queuedMessage); });
    // No entry left, so no tick is needed.
    if (entries_.empty())
        timer_->Stop();
}

void TQMXCMsgQueueCollection::StartTimerIfWaiting()
{
    if (!entries_.empty() && !timer_->IsActive())
        timer_->Start(Ms(std::max(1, settings_.ResendInterval)));
}

void TQMXCMsgQueueCollection::ResendDue()
{
    // Stopped first, so the restart at the end happens only when entries remain.
    timer_->Stop();
    size_t i = 0;
    while (i < entries_.size()) {
        const auto now = clock_();
        if (entries_[i].ExpirationTime > now) {
            ++i;
            continue;
        }
        if (settings_.IsCertified && entries_[i].ResendCount >= 3) {
            const TQMXMessageStruc given = entries_[i].queuedMessage;
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            if (OnGiveUp)
                OnGiveUp(given);
            // Erasing and OnGiveUp can change the deque, so the walk starts again at the front;
            // entries already found not due are just checked again.
            i = 0;
            continue;
        }
        TQMXMessageStruc copy = entries_[i].queuedMessage;
        const bool automatic = entries_[i].DeleteafterResend;
        if (OnResend)
            OnResend(copy); // a certified resend re-enqueues itself here (count and expiry)
        // OnResend can remove entries, so the index is checked again before the entry is used.
        if (i >= entries_.size())
            break;
        TQMXCMsgQueueInfo& entry = entries_[i];
        if (automatic && entry.queuedMessage.MessageSerial == 2) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
            continue;
        }
        // Automatic copies go out with message serial 1, then 2. A certified entry keeps its
        // own message serial, so the acknowledgement of any copy still matches it.
        if (automatic) {
            entry.queuedMessage.MessageSerial = 2;
            // With an interval of 500 ms, the copy with serial 2 is due 1000 ms after this resend;
            // after it goes out, the check above drops the entry.
            entry.ExpirationTime = now + 2 * Ms(settings_.ResendInterval);
        }
        ++i;
    }
    StartTimerIfWaiting();
}

} // namespace farbidder::messaging
