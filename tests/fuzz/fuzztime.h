#pragma once

#include "common/faketimer.h"

#include <QByteArrayView>
#include <chrono>
#include <cstdint>

namespace farbidder::test {

// Time for a fuzz input: it passes only when the input says, and then every running timer whose
// interval fits in the time passed fires once, in the order the timers were made. Nothing waits
// for real time, so an input always runs the same way.
class FuzzTime {
public:
    support::TimerFactory Timers() { return timers_.Factory(); }
    support::SteadyClock Clock()
    {
        return [this] { return now_; };
    }

    // As a record of the input says: its first byte times 50 ms (50 ms when it is empty).
    void PassAsToldBy(QByteArrayView record)
    {
        Pass(std::chrono::milliseconds(50 * (record.isEmpty() ? 1 : std::uint8_t(record[0]))));
    }

    void Pass(std::chrono::milliseconds span)
    {
        now_ += span;
        // A timer's handler may make or destroy timers: only those still alive are fired.
        const std::vector<FakeTimers::Timer*> due = timers_.All();
        for (FakeTimers::Timer* timer : due) {
            const std::vector<FakeTimers::Timer*>& alive = timers_.All();
            if (std::find(alive.begin(), alive.end(), timer) != alive.end() &&
                timer->Interval() <= span)
                timer->Fire();
        }
    }

private:
    FakeTimers timers_;
    std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

} // namespace farbidder::test
