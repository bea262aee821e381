#include "common/faketimer.h"
#include "engine/steptimer.h"

#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace std::chrono_literals;
using engine::TStepTimer;

class StepTimerTest : public ::testing::Test {
protected:
    StepTimerTest() : timer_(wakes_.Factory(), [this] { return now_; })
    {
        timer_.OnTick = [this] { tickTimes_.push_back(now_ - origin_); };
        timer_.SetPeriod(20ms);
    }

    FakeTimers::Timer& Wake() const { return *wakes_.All().front(); }
    // Runs the event loop's view of the timer until `until`: every wake-up that fell due is
    // delivered, late by `lateness`, the way a busy loop delivers it.
    void RunUntil(std::chrono::milliseconds until, std::chrono::milliseconds lateness = 0ms)
    {
        while (Wake().IsActive() && (now_ - origin_) + Wake().Interval() <= until) {
            now_ += Wake().Interval() + lateness;
            Wake().Fire();
        }
    }

    FakeTimers wakes_;
    const std::chrono::steady_clock::time_point origin_{std::chrono::seconds(50)};
    std::chrono::steady_clock::time_point now_ = origin_;
    TStepTimer timer_;
    std::vector<std::chrono::nanoseconds> tickTimes_;
};

TEST_F(StepTimerTest, TicksStayOnTheirGridWhenWakeUpsAreLate)
{
    timer_.Enable();
    RunUntil(200ms, 3ms);
    ASSERT_EQ(tickTimes_.size(), 10u);
    // Each late wake-up is answered with a shorter wait, so lateness never accumulates.
    for (size_t i = 0; i < tickTimes_.size(); ++i)
        EXPECT_EQ(tickTimes_[i], 20ms * (i + 1) + 3ms) << i;
}

TEST_F(StepTimerTest, StallOfTheLoopLosesNoStep)
{
    timer_.Enable();
    RunUntil(40ms);
    ASSERT_EQ(tickTimes_.size(), 2u);
    now_ += 50ms + Wake().Interval(); // the loop was busy for 50 ms past the third tick
    Wake().Fire();
    // Overdue ticks are handled one per wake-up, each at once.
    EXPECT_EQ(tickTimes_.size(), 3u);
    EXPECT_EQ(Wake().Interval(), 0ms);
    Wake().Fire();
    Wake().Fire();
    EXPECT_EQ(tickTimes_.size(), 5u);
    // Caught up at 110 ms: the sixth tick is due at 120 ms, on the original grid.
    EXPECT_EQ(Wake().Interval(), 10ms);
    RunUntil(1000ms);
    EXPECT_EQ(tickTimes_.size(), 50u);
    EXPECT_EQ(tickTimes_.back(), 1000ms);
}

TEST_F(StepTimerTest, DisabledTimerHandlesNoQueuedTick)
{
    timer_.OnTick = [this] {
        tickTimes_.push_back(now_ - origin_);
        timer_.Disable();
    };
    timer_.Enable();
    now_ += 100ms;
    Wake().Fire();
    EXPECT_EQ(tickTimes_.size(), 1u);
    EXPECT_FALSE(Wake().IsActive());
    Wake().Fire();
    EXPECT_EQ(tickTimes_.size(), 1u);
}

TEST_F(StepTimerTest, PeriodChangesOnlyAtTheNextStart)
{
    timer_.Enable();
    timer_.SetPeriod(30ms);
    timer_.Enable();
    EXPECT_EQ(Wake().Interval(), 20ms);
    timer_.Disable();
    timer_.Enable();
    EXPECT_EQ(Wake().Interval(), 30ms);
}

TEST_F(StepTimerTest, EarlyWakeUpWaitsForTheDueTick)
{
    timer_.Enable();
    now_ += 19ms + std::chrono::microseconds(500);
    Wake().Fire();
    EXPECT_TRUE(tickTimes_.empty());
    EXPECT_EQ(Wake().Interval(), 1ms) << "rounded up, never early";
}

} // namespace
} // namespace farbidder::test
