/*
 * Tests the 48-button board component against a simulated board and fake timers. Presses are read
 * through Poll, and OnKoop collects every desk reported, with -1 for none. The cases cover
 * inactive banks, press modes 0, 1 and 2, presses shorter than a poll, forgetting presses made
 * before enabling or before mode 1, resizing the button count, and polling that starts only once a
 * serial number is set.
 */
#include "common/faketimer.h"
#include "devices/buttonboard48.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using devices::TQMX_48DI;
using devices::TSimulatedBoard;

class BoardTest : public ::testing::Test {
protected:
    BoardTest()
    {
        auto board = std::make_unique<TSimulatedBoard>();
        // The component owns the board, but the fixture keeps a raw pointer so tests can press and
        // release its buttons.
        board_ = board.get();
        component_ = std::make_unique<TQMX_48DI>(std::move(board), timers_.Factory(), 7u);
        // All 48 banks start active; each test switches off single ones.
        component_->ActieveBanken.fill('1', 48);
        component_->OnKoop = [this](TQMX_48DI&, int desk) { desks_.append(desk); };
    }

    FakeTimers timers_;
    TSimulatedBoard* board_ = nullptr;
    std::unique_ptr<TQMX_48DI> component_;
    QList<int> desks_;
};

TEST_F(BoardTest, ButtonsOutsideTheActiveBanksAreNotCounted)
{
    component_->ActieveBanken[4] = '0';
    component_->SetPressMode(1);
    // With index 4 off, button 5 is the one not counted and button 6 is reported, so index 4
    // covers button 5.
    board_->Press(5);
    board_->Press(6);
    component_->Poll();
    EXPECT_EQ(component_->AantalGedrukt(), 1);
    EXPECT_EQ(desks_, QList<int>{6});
    EXPECT_EQ(component_->FirstChosen(), 6);
}

TEST_F(BoardTest, PressModeOneChoosesAmongThePressersAtEachPoll)
{
    component_->SetPressMode(1);
    board_->Press(2);
    board_->Press(9);
    // Forty polls with both buttons held: each poll reports exactly one desk, and both desks must
    // appear across them.
    for (int i = 0; i < 40; ++i)
        component_->Poll();
    ASSERT_EQ(desks_.size(), 40);
    EXPECT_EQ(QSet<int>(desks_.begin(), desks_.end()), (QSet<int>{2, 9}));
    EXPECT_EQ(component_->AantalGedrukt(), 2);
}

TEST_F(BoardTest, PressModeTwoStillChoosesAPresserRightAfterTheyLetGo)
{
    component_->SetPressMode(2);
    board_->Press(3);
    board_->Press(7);
    component_->Poll();
    board_->Release(3);
    board_->Release(7);
    component_->Poll();
    ASSERT_EQ(desks_.size(), 2);
    // After both let go, the next poll still reports one of them. The third poll, with nothing
    // pressed since, reports -1.
    EXPECT_TRUE(desks_[1] == 3 || desks_[1] == 7) << desks_[1];
    EXPECT_EQ(component_->FirstChosen(), desks_[1]);
    component_->Poll();
    EXPECT_EQ(desks_.back(), -1) << "nobody pressed now or before";
}

TEST_F(BoardTest, PressModeZeroReportsNothing)
{
    board_->Press(1);
    component_->Poll();
    // Mode 0 reports no desk and shows all 48 states as '0', yet the press is still counted.
    EXPECT_TRUE(desks_.isEmpty());
    EXPECT_EQ(component_->AantalGedrukt(), 1);
    EXPECT_EQ(component_->ButtonStates(), QByteArray(48, '0'));
}

TEST_F(BoardTest, PressShorterThanAPollIsStillSeen)
{
    component_->SetPressMode(1);
    board_->Press(12);
    board_->Release(12);
    // Pressed and released before any poll: the first poll reports 12, and the second adds
    // nothing.
    component_->Poll();
    EXPECT_EQ(desks_, QList<int>{12});
    component_->Poll();
    EXPECT_EQ(desks_, QList<int>{12});
}

// A desk pressed while nobody was buying must not buy at the next clock start.
TEST_F(BoardTest, PressesMadeBeforeEnablingOrBeforePressModeOneAreForgotten)
{
    component_->SetSerieNr(385);
    struct Case {
        const char* name;
        bool enabledAtThePress;
        int modeAtThePress;
        std::function<void()> clear;
    };
    const Case cases[] = {
        {"enabling", false, 1, [this] { component_->SetEnabled(true); }},
        {"press mode 1", true, 0, [this] { component_->SetPressMode(1); }},
    };
    for (const Case& c : cases) {
        component_->SetEnabled(c.enabledAtThePress);
        component_->SetPressMode(c.modeAtThePress);
        board_->Press(4);
        board_->Release(4);
        // Enabling, or switching to mode 1, after the press must drop it, so the following poll
        // reports nothing.
        c.clear();
        component_->Poll();
        EXPECT_TRUE(desks_.isEmpty()) << c.name;
        desks_.clear();
    }

    component_->SetEnabled(false);
    board_->Press(6); // still held: a press of now, not of before
    component_->SetEnabled(true);
    component_->Poll();
    EXPECT_EQ(desks_, QList<int>{6});
}

TEST_F(BoardTest, ButtonCountResetsTheStates)
{
    board_->Press(3);
    component_->SetPressMode(2);
    component_->Poll();
    // Setting the count to 24 resets the states to 24 '0's even though button 3 was held. The
    // count -1 is then refused, and the count stays 24.
    ASSERT_TRUE(component_->SetAantalKnoppen(24));
    EXPECT_EQ(component_->ButtonStates(), QByteArray(24, '0'));
    EXPECT_FALSE(component_->SetAantalKnoppen(-1));
    EXPECT_EQ(component_->AantalKnoppen(), 24);
}

TEST_F(BoardTest, PollingRunsOnlyOnceASerialNumberIsSet)
{
    component_->SetEnabled(true);
    // Without a serial number, SetEnabled(true) has no effect.
    EXPECT_FALSE(component_->Enabled());
    component_->SetSerieNr(385);
    component_->SetEnabled(true);
    ASSERT_TRUE(component_->Enabled());
    // The poll timer is found among the fake timers by its interval. Firing it polls, and
    // disabling the component stops it.
    FakeTimers::Timer* poll = timers_.WithInterval(TQMX_48DI::PollInterval);
    ASSERT_NE(poll, nullptr);
    component_->SetPressMode(2);
    poll->Fire();
    EXPECT_EQ(desks_, QList<int>{-1});
    component_->SetEnabled(false);
    EXPECT_FALSE(poll->IsActive());
}

TEST(BoardComponent, WithoutABoardEveryButtonReadsReleased)
{
    FakeTimers timers;
    // With a null board, every button reads released.
    TQMX_48DI component(nullptr, timers.Factory());
    component.ActieveBanken.fill('1');
    component.SetPressMode(1);
    component.Poll();
    EXPECT_EQ(component.AantalGedrukt(), 0);
    EXPECT_EQ(TQMX_48DI::GetDescription(), "1234");
}

} // namespace
} // namespace farbidder::test
