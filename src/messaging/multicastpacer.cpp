/*
 * Submit queues each write and drains the queue at once only when it was empty. WriteNext sends
 * writes in order while the gap allows it. Otherwise it arms a single timer whose timeout stops it
 * and resumes draining.
 */
#include "messaging/multicastpacer.h"

namespace farbidder::messaging {

MulticastPacer::MulticastPacer(support::TimerFactory timers, support::SteadyClock clock,
                               std::chrono::milliseconds gap)
    : clock_(std::move(clock)), gap_(gap), timer_(timers())
{
    timer_->OnTimeout = [this] {
        timer_->Stop();
        WriteNext();
    };
}

void MulticastPacer::Submit(Write write)
{
    queue_.push_back(std::move(write));
    // Only the submit that makes the queue non-empty starts draining; any later submit waits
    // behind the timer.
    if (queue_.size() == 1)
        WriteNext();
}

void MulticastPacer::WriteNext()
{
    while (!queue_.empty()) {
        const auto now = clock_();
        if (sentBefore_ && now - last_ < gap_) {
            ArmFor(now);
            return;
        }
        Write write = std::move(queue_.front());
        queue_.pop_front();
        last_ = now;
        sentBefore_ = true;
        write();
    }
}

void MulticastPacer::ArmFor(std::chrono::steady_clock::time_point now)
{
    // The wait is rounded up so the timer never fires early. With a 60 ms gap and 20.4 ms gone
    // since the last write, the wait is 40 ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(gap_ - (now - last_));
    if (!timer_->IsActive())
        timer_->Start(wait);
}

} // namespace farbidder::messaging
