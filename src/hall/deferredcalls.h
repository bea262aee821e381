#pragma once

#include "support/timer.h"

#include <map>
#include <memory>

namespace farbidder::hall {

// Calls to run later, each at its own time, on one timer of the event loop: calls due at the
// same time run in the order they were made. The timer is made at the first call.
class TDeferredCalls {
public:
    using Time = std::chrono::steady_clock::time_point;

    TDeferredCalls(support::TimerFactory timers, support::SteadyClock clock);
    ~TDeferredCalls();
    TDeferredCalls(const TDeferredCalls&) = delete;
    TDeferredCalls& operator=(const TDeferredCalls&) = delete;

    void At(Time due, std::function<void()> call);
    Time Now() const { return clock_(); }
    // Forgets every call not run yet.
    void Clear();

private:
    void RunDue();
    void Arm();

    support::TimerFactory timers_;
    support::SteadyClock clock_;
    std::unique_ptr<support::ITimer> timer_;
    std::multimap<Time, std::function<void()>> calls_;
};

} // namespace farbidder::hall
