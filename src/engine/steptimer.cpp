#include "engine/steptimer.h"

namespace farbidder::engine {

using namespace std::chrono;

TStepTimer::TStepTimer(const support::TimerFactory& timers, support::SteadyClock clock)
    : wake_(timers()), clock_(std::move(clock))
{
    wake_->OnTimeout = [this] { Wake(); };
}

void TStepTimer::Enable()
{
    // Without a period of at least a millisecond (a status without a clock speed) there is no
    // pace to step at: the clock stays still rather than step as fast as the loop can wake.
    if (enabled_ || period_ < milliseconds(1))
        return;
    enabled_ = true;
    runPeriod_ = period_;
    start_ = clock_();
    handled_ = 0;
    ArmForNextTick();
}

void TStepTimer::Disable()
{
    enabled_ = false;
    wake_->Stop();
}

void TStepTimer::Wake()
{
    wake_->Stop();
    if (!enabled_)
        return;
    const std::int64_t due = (clock_() - start_) / runPeriod_;
    if (due > handled_) {
        ++handled_;
        if (OnTick)
            OnTick();
        // The handler may have stopped (or stopped and restarted) the clock.
        if (!enabled_ || wake_->IsActive())
            return;
    }
    ArmForNextTick();
}

void TStepTimer::ArmForNextTick()
{
    const steady_clock::time_point next = start_ + runPeriod_ * (handled_ + 1);
    const nanoseconds wait = next - clock_();
    // Rounded up: a wake-up before the tick is due would only come back for nothing.
    wake_->Start(wait <= nanoseconds::zero() ? milliseconds(0) : ceil<milliseconds>(wait));
}

} // namespace farbidder::engine
