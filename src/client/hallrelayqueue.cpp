/*
 * Paces relays to the hall by keeping waiting ones in a deque and letting a repeating timer send
 * one per tick. The timer being active also marks that something was sent within the last
 * interval.
 */
#include "client/hallrelayqueue.h"

#include <algorithm>

namespace farbidder::app {

namespace {

bool PartOfTheSale(THallRelayKind kind)
{
    // Relies on the enum's order: Price through Currentlot are the values at or below Currentlot.
    return kind <= THallRelayKind::Currentlot;
}

} // namespace

THallRelayQueue::THallRelayQueue(const support::TimerFactory& timers) : timer_(timers())
{
    timer_->OnTimeout = [this] { SendNext(); };
}

void THallRelayQueue::Submit(THallRelayKind kind, const QByteArray& key, Send send)
{
    std::erase_if(waiting_,
                  [&](const Relay& relay) { return relay.Kind == kind && relay.Key == key; });
    // The timer runs from each relay sent until an interval passes with nothing waiting.
    if (!timer_->IsActive()) {
        timer_->Start(Interval);
        send();
        return;
    }
    waiting_.push_back({kind, key, std::move(send)});
    if (waiting_.size() > MaxWaiting)
        GiveUpOne();
}

void THallRelayQueue::SendNext()
{
    if (waiting_.empty()) {
        timer_->Stop();
        return;
    }
    // The relay is taken out before sending, so a Submit made from inside send finds the deque
    // already updated.
    const Send send = std::move(waiting_.front().Write);
    waiting_.pop_front();
    send();
}

void THallRelayQueue::GiveUpOne()
{
    const auto spare = std::find_if(waiting_.begin(), waiting_.end(),
                                    [](const Relay& relay) { return !PartOfTheSale(relay.Kind); });
    waiting_.erase(spare != waiting_.end() ? spare : waiting_.begin());
}

} // namespace farbidder::app
