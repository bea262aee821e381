#pragma once

#include "support/timer.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace farbidder::test {

// Timers that run out as soon as the event loop runs, so that a procedure's pauses pass at
// once; those started for `longWait` or longer run out after `*waitTime` of real time instead
// (none given: at once as well).
class InstantTimer final : public support::ITimer {
public:
    InstantTimer(std::chrono::milliseconds longWait, const std::chrono::milliseconds* waitTime)
        : longWait_(longWait), waitTime_(waitTime)
    {
    }
    void Start(std::chrono::milliseconds interval) override
    {
        active_ = true;
        const bool wait = waitTime_ && interval >= longWait_;
        const quint64 started = ++starts_;
        QTimer::singleShot(wait ? *waitTime_ : std::chrono::milliseconds(0), &context_,
                           [this, started] {
                               if (active_ && started == starts_ && OnTimeout)
                                   OnTimeout();
                           });
    }
    void Stop() override { active_ = false; }
    bool IsActive() const override { return active_; }

private:
    std::chrono::milliseconds longWait_;
    const std::chrono::milliseconds* waitTime_;
    QObject context_;
    bool active_ = false;
    quint64 starts_ = 0;
};

inline support::TimerFactory
InstantTimers(std::chrono::milliseconds longWait = std::chrono::milliseconds::max(),
              const std::chrono::milliseconds* waitTime = nullptr)
{
    return [longWait, waitTime] { return std::make_unique<InstantTimer>(longWait, waitTime); };
}

} // namespace farbidder::test
