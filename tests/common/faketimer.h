#pragma once

#include "support/timer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace farbidder::test {

// Timers that only fire when a test says so; the factory remembers every timer it made while
// that timer lives.
class FakeTimers {
public:
    class Timer final : public support::ITimer {
    public:
        explicit Timer(FakeTimers& owner) : owner_(owner) { owner_.timers_.push_back(this); }
        ~Timer() override { std::erase(owner_.timers_, this); }
        void Start(std::chrono::milliseconds interval) override
        {
            interval_ = interval;
            active_ = true;
        }
        void Stop() override { active_ = false; }
        bool IsActive() const override { return active_; }
        std::chrono::milliseconds Interval() const { return interval_; }
        void Fire()
        {
            if (active_ && OnTimeout)
                OnTimeout();
        }

    private:
        FakeTimers& owner_;
        std::chrono::milliseconds interval_{0};
        bool active_ = false;
    };

    support::TimerFactory Factory()
    {
        return [this] { return std::make_unique<Timer>(*this); };
    }
    const std::vector<Timer*>& All() const { return timers_; }
    // The live timer started with this interval, or null.
    Timer* WithInterval(std::chrono::milliseconds interval) const
    {
        const auto it = std::find_if(timers_.begin(), timers_.end(),
                                     [&](Timer* t) { return t->Interval() == interval; });
        return it == timers_.end() ? nullptr : *it;
    }

private:
    std::vector<Timer*> timers_;
};

} // namespace farbidder::test
