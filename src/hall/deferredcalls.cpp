/*
 * Keeps pending calls in a multimap ordered by due time and drives them from one timer, armed for
 * the earliest entry after every change: At inserts and re-arms, the timeout runs every call that
 * is due and re-arms for the next, and Clear empties the map and stops the timer.
 */
#include "hall/deferredcalls.h"

namespace farbidder::hall {

TDeferredCalls::TDeferredCalls(support::TimerFactory timers, support::SteadyClock clock)
    : timers_(std::move(timers)), clock_(std::move(clock))
{
}

TDeferredCalls::~TDeferredCalls() = default;

void TDeferredCalls::At(Time due, std::function<void()> call)
{
    // A multimap keeps entries with equal keys in insertion order, which gives calls due at the
    // same time their order.
    calls_.emplace(due, std::move(call));
    if (!timer_) {
        timer_ = timers_();
        timer_->OnTimeout = [this] { RunDue(); };
    }
    Arm();
}

void TDeferredCalls::Clear()
{
    calls_.clear();
    if (timer_)
        timer_->Stop();
}

void TDeferredCalls::RunDue()
{
    // A call may add calls or clear them all: each is taken out before it runs.
    while (!calls_.empty() && calls_.begin()->first <= clock_()) {
        const std::function<void()> call = std::move(calls_.begin()->second);
        calls_.erase(calls_.begin());
        call();
    }
    Arm();
}

void TDeferredCalls::Arm()
{
    // The timer exists here, because Arm is reached only from At, which makes the timer, or from
    // the timer's own timeout.
    if (calls_.empty()) {
        timer_->Stop();
        return;
    }
    // Rounding up keeps the timer from firing early, so 2.3 ms left waits 3 ms. A call that is
    // already overdue gives a negative wait, which is clamped to 0.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(calls_.begin()->first - clock_());
    timer_->Start(std::max(wait, std::chrono::milliseconds(0)));
}

} // namespace farbidder::hall
