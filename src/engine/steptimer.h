#pragma once

#include "support/timer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace farbidder::engine {

// The clock's periodic step timer. Tick n is due at start + n * period on the monotonic clock,
// so the clock never drifts: after a busy spell of the event loop every tick that fell due is
// still handled, one per pass of the loop (so a clock stop arriving in between takes effect at
// once), and the ticks after it keep their original phase.
class TStepTimer {
public:
    // `timers` makes the single-shot timer that wakes us for the next due tick.
    TStepTimer(const support::TimerFactory& timers, support::SteadyClock clock);

    // Takes effect at the next Enable after a Disable; a running timer keeps its period.
    void SetPeriod(std::chrono::milliseconds period) { period_ = period; }
    std::chrono::milliseconds Period() const { return period_; }

    // Starts counting ticks from now; does nothing while enabled or without a period.
    void Enable();
    void Disable();
    bool Enabled() const { return enabled_; }

    // Ticks handled since the last Enable.
    std::int64_t TicksHandled() const { return handled_; }

    std::function<void()> OnTick;

private:
    void Wake();
    void ArmForNextTick();

    std::unique_ptr<support::ITimer> wake_;
    support::SteadyClock clock_;
    std::chrono::milliseconds period_{200};
    std::chrono::milliseconds runPeriod_{200};
    std::chrono::steady_clock::time_point start_;
    std::int64_t handled_ = 0;
    bool enabled_ = false;
};

} // namespace farbidder::engine
