/*
 * Tests the clock-screen logic against a screen fixture in which clock 1 is the active clock.
 * Prices, winners and settings sent for any other clock leave both the screen and the context
 * untouched. Settings for the active clock start the connection monitor and show the kept price
 * again. Activity on a closed clock reopens it with a single highlight, and clearing empties the
 * labels and every clock's availability.
 */
#include "display/klokschermlogic.h"
#include "screenfixture.h"

#include <vector>

using namespace Qt::StringLiterals;
using farbidder::display::TfrmKloklogic;

namespace {

class LogicTest : public farbidder::test::ScreenTest {
protected:
    // Clock 1 is made active before the logic is built, so in every test only calls for clock 1
    // reach the screen.
    LogicTest() { screen.SetActiveClock(1); }
    TfrmKloklogic logic{context, screen};
};

TEST_F(LogicTest, OnlyTheActiveClockReachesTheScreen)
{
    logic.ShowClockPrice(1, 1234, 5);
    // The label follows the step: 1234 with step 5 shows 12.30, while the next test shows 12.34
    // for step 1. KeptPrice holds the raw 1234 in both cases.
    EXPECT_EQ(Text("LblPriceValue"), u"12.30"_s);
    EXPECT_EQ(logic.KeptPrice(), 1234);

    // Clocks 2 and 3 are not active and 0 is no clock. Each pass must leave the label, the kept
    // price, the step value and clock 1's connection figures as the first call set them.
    for (const int clock : {2, 0, 3}) {
        SCOPED_TRACE(clock);
        logic.ShowClockPrice(clock, 5000, 10);
        logic.ShowWinner("1002#MAREYEUR", clock, "2201GE02", 5000, 0);
        logic.ApplyClockSettings(clock, 1, 1, 1, 1, 0, 1, 2, 3, 1, 1);
        EXPECT_EQ(Text("LblPriceValue"), u"12.30"_s);
        EXPECT_EQ(logic.KeptPrice(), 1234);
        EXPECT_EQ(context.Display.StepValue, 5);
        EXPECT_EQ(context.Clocks[1].GoodConnection, 100);
    }

    // Once the clock has started, a winner on the active clock replaces the price: 2000 shows
    // 20.00, and the buyer label takes the text after '#'.
    screen.ClockStarted();
    logic.ShowWinner("1001#PECHEUR", 1, "2201GE01", 2000, 0);
    EXPECT_EQ(Text("LblPriceValue"), u"20.00"_s);
    EXPECT_EQ(Text("LblAcheteurValue"), u"PECHEUR"_s);
}

TEST_F(LogicTest, ClockSettingsOfTheActiveClockShowTheKeptPriceAgain)
{
    int monitorStarts = 0;
    context.StartConnectionMonitor = [&] { ++monitorStarts; };
    logic.ShowClockPrice(1, 1234, 1);
    // Settings for the active clock start the monitor once and store the connection values.
    // CurrentPrice is reset to 0, yet the label shows the kept 1234 again.
    logic.ApplyClockSettings(1, 20, 30, 10, 1, 0, 150, 250, 400, 1, 1);
    EXPECT_EQ(monitorStarts, 1);
    EXPECT_EQ(context.Clocks[1].AverageConnection, 250);
    EXPECT_EQ(context.Clocks[1].MaxInputTime, 1);
    EXPECT_EQ(context.Display.CurrentPrice, 0);
    EXPECT_EQ(Text("LblPriceValue"), u"12.34"_s);
}

TEST_F(LogicTest, ClockActivityHighlightsAReopenedClockOnce)
{
    std::vector<std::pair<int, bool>> marks;
    context.MarkClockButton = [&](int clock, bool highlighted) {
        marks.emplace_back(clock, highlighted);
    };
    context.Clocks[2].Closed = true;
    // The two activities on closed clock 2 give exactly one highlighted mark and one plain mark,
    // and they reopen the clock. Clocks 0 and 3 add no mark.
    logic.ClockActivity(2);
    logic.ClockActivity(2);
    logic.ClockActivity(0);
    logic.ClockActivity(3);
    EXPECT_EQ(marks, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    EXPECT_FALSE(context.Clocks[2].Closed);
}

TEST_F(LogicTest, ClearAllClocksEmptiesTheScreen)
{
    farbidder::test::ShowRunningLot(screen, context);
    context.Clocks[2].Available = true;
    // ShowRunningLot fills the screen first, so there is something to clear. Clock 2 is made
    // available to check that clearing resets every clock and not only the active one.
    logic.ClearAllClocks();
    EXPECT_EQ(logic.KeptPrice(), 0);
    EXPECT_EQ(Text("LblLotEspece"), QString());
    EXPECT_EQ(Text("pnlVE"), u"--"_s);
    EXPECT_FALSE(context.Clocks[1].Available);
    EXPECT_FALSE(context.Clocks[2].Available);
}

} // namespace
