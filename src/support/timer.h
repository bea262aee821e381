#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace farbidder::support {

// A repeating timer on the event-loop thread, behind an interface so that timing logic (hourly
// clean-up, dial-up time-out, hand-over ticks) runs in tests without real waiting.
class ITimer {
public:
    virtual ~ITimer() = default;
    virtual void Start(std::chrono::milliseconds interval) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;

    // Raised at every expiry while the timer runs; the handler stops the timer when it should
    // fire only once.
    std::function<void()> OnTimeout;
};

using TimerFactory = std::function<std::unique_ptr<ITimer>()>;

// Timers of the Qt event loop.
TimerFactory QtTimerFactory();

// Monotonic time for intervals (pacing, reaction times, step ticks): never jumps with the
// wall clock, and tests move it by hand.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
SteadyClock SystemSteadyClock();

// The wall clock: log-file names and time stamps follow the local date and time.
using Clock = std::function<QDateTime()>;
Clock SystemClock();

} // namespace farbidder::support
