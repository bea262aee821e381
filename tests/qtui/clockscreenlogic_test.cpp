#include "client/clockscreenlogic.h"
#include "uisupport/screencolours.h"
#include "engine/buykeyvalues.h"
#include "engine/pricebrackets.h"
#include "screenfixture.h"

#include <functional>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using farbidder::display::TfrmKloklogic;
namespace colour = farbidder::display::colour;

namespace {

class LogicTest : public farbidder::test::ScreenTest {
protected:
    LogicTest() { screen.SetActiveClock(1); }
    TfrmKloklogic logic{context, screen};
};

TEST_F(LogicTest, OnlyTheActiveClockReachesTheScreen)
{
    logic.ShowClockPrice(1, 1234, 5);
    EXPECT_EQ(Text("LblPriceValue"), u"12.30"_s);
    EXPECT_EQ(logic.KeptPrice(), 1234);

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

    screen.ClockStarted();
    logic.ShowWinner("1001#PECHEUR", 1, "2201GE01", 2000, 0);
    EXPECT_EQ(Text("LblPriceValue"), u"20.00"_s);
    EXPECT_EQ(Text("LblAcheteurValue"), u"PECHEUR"_s);
}

// Rounded towards zero to a whole step of the step the clock takes at that price: its bracket's,
// else the step value, 1 when that is 0.
TEST_F(LogicTest, ThePriceShownIsOnAStepOfTheClock)
{
    struct Case {
        int price;
        int step;
        const char* shown;
        int stepAfter;
    };
    for (const Case& c :
         {Case{1234, 5, "12.30", 5}, Case{1234, 0, "12.34", 1}, Case{1299, 100, "12.00", 100},
          Case{0, 5, "0.00", 5}, Case{-1234, 5, "-12.30", 5},
          Case{std::numeric_limits<int>::min(), -1, "-21474836.48", -1}}) {
        SCOPED_TRACE(c.price);
        logic.ShowClockPrice(1, c.price, c.step);
        EXPECT_EQ(Text("LblPriceValue"), QString::fromLatin1(c.shown));
        EXPECT_EQ(context.Display.StepValue, c.stepAfter);
    }

    const farbidder::engine::TPriceBrackets brackets =
        farbidder::engine::ParsePriceBrackets("500/5*1000/0*");
    context.StepAt = [&](int price, int defaultStep) {
        return farbidder::engine::StepForPrice(brackets, price, defaultStep);
    };
    for (const auto& [price, shown] :
         {std::pair{990, "9.90"}, std::pair{497, "4.95"}, std::pair{1010, "10.00"}}) {
        SCOPED_TRACE(price);
        logic.ShowClockPrice(1, price, 20);
        EXPECT_EQ(Text("LblPriceValue"), QString::fromLatin1(shown));
    }
    // The winner's price and the price shown again follow the same rule.
    screen.ClockStarted();
    logic.ShowWinner("1001#PECHEUR", 1, "2201GE01", 1237, 0);
    EXPECT_EQ(Text("LblPriceValue"), u"12.20"_s);
    logic.ApplyClockSettings(1, 20, 30, 10, 1, 0, 100, 200, 300, 0, 1);
    EXPECT_EQ(Text("LblPriceValue"), u"12.20"_s);
}

// The data server's answer colours the own-buyer panel; it does not switch the buy key, as the
// gateway decides who buys. The answer comes later: until then the panel keeps the previous
// verdict, and an answer about a lot no longer shown changes nothing.
TEST_F(LogicTest, ALotOutsideTheBuyLimitsColoursThePanelOnly)
{
    context.Clocks[1].MaxInputTime = 1;
    QByteArray askedBuyer;
    QByteArray askedSpecies;
    int askedType = -1;
    std::vector<std::function<void(bool)>> answers;
    context.BuyerAllowed = [&](const QByteArray& buyer, const QByteArray& species, int type,
                               std::function<void(bool)> answer) {
        askedBuyer = buyer;
        askedSpecies = species;
        askedType = type;
        answers.push_back(std::move(answer));
    };
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        logic.ShowLotData(1, 0, farbidder::test::CurrentLotData());
        EXPECT_EQ(Text("LblLotLot"), u"103"_s);
        EXPECT_EQ(context.Clocks[1].LotBlocked, allowed) << "the previous verdict while waiting";
        answers.back()(allowed);
        EXPECT_EQ(context.Clocks[1].LotBlocked, !allowed);
        EXPECT_EQ(Background("pnlownbuyerid"), allowed ? colour::Green : colour::Red);
        EXPECT_FALSE(farbidder::engine::BuyKeyValues().BuyBlocked);
        EXPECT_TRUE(buyKeys.empty());
    }
    EXPECT_EQ(askedBuyer, "1001");
    EXPECT_EQ(askedSpecies, "BSS");
    EXPECT_EQ(askedType, 1);
    logic.ShowLotData(1, 0, farbidder::test::CurrentLotData());
    answers[1](false); // about the lot before
    logic.ClearLots();
    answers[2](false); // about a lot the screen no longer shows
    EXPECT_FALSE(context.Clocks[1].LotBlocked);

    // Without a data server to ask, the panel says no; without the check, nothing is asked.
    context.BuyerAllowed = nullptr;
    logic.ShowLotData(1, 0, farbidder::test::CurrentLotData());
    EXPECT_TRUE(context.Clocks[1].LotBlocked);
    context.Clocks[1].MaxInputTime = 0;
    logic.ShowLotData(1, 0, farbidder::test::CurrentLotData());
    EXPECT_FALSE(context.Clocks[1].LotBlocked);
    EXPECT_EQ(Background("pnlownbuyerid"), colour::Green);
    // Next lots and an empty lot are no lot to check.
    context.Clocks[1].MaxInputTime = 1;
    logic.ShowLotData(1, -1, farbidder::test::NextLotsData());
    logic.ShowLotData(1, 0, {});
    EXPECT_FALSE(context.Clocks[1].LotBlocked);
}

// The light shows the measured round trip against the clock's thresholds, and the buy key is off
// exactly while it shows a bad line or a window that takes the buyer's keys is up.
TEST_F(LogicTest, TheBuyKeyIsOffExactlyWhileTheLightShowsABadLine)
{
    struct Case {
        qint64 roundTrip;
        const char* light;
        quint16 buyKey;
    };
    for (const Case& c : {Case{100, "OK", 32}, Case{120, "MOYENNE", 32}, Case{300, "POUVRE", 32},
                          Case{350, "MAUVAIS", 0}, Case{150, "MOYENNE", 32}}) {
        SCOPED_TRACE(c.roundTrip);
        buyKeys.clear();
        context.RoundTripMs = c.roundTrip;
        logic.UpdateConnectionQuality();
        EXPECT_EQ(Text("pnlGE"), QString::fromLatin1(c.light));
        EXPECT_EQ(buyKeys, std::vector<quint16>{c.buyKey});
    }
    EXPECT_EQ(context.ConnectionQuality, 2);

    // Nothing measured: nothing changes.
    buyKeys.clear();
    context.RoundTripMs = -1;
    logic.UpdateConnectionQuality();
    EXPECT_EQ(Text("pnlGE"), u"MOYENNE"_s);
    EXPECT_TRUE(buyKeys.empty());

    // The information box holds the key off; it follows the light again once the box is gone.
    logic.HoldBuyKey(true);
    logic.ShowConnectionQuality(1);
    logic.HoldBuyKey(false);
    EXPECT_EQ(buyKeys, (std::vector<quint16>{0, 0, 32}));

    // No clock followed: no quality.
    buyKeys.clear();
    logic.ShowConnectionQuality(4);
    screen.ClearClock(1, 0);
    context.RoundTripMs = 50;
    logic.UpdateConnectionQuality();
    EXPECT_EQ(Text("pnlGE"), u"--"_s);
    EXPECT_EQ(context.ConnectionQuality, 0);
    logic.ShowConnectionQuality(4);
    logic.ShowConnectionLost();
    EXPECT_EQ(Text("pnlGE"), u"--"_s);
    EXPECT_EQ(buyKeys, (std::vector<quint16>{0, 32, 0, 32}));
}

TEST_F(LogicTest, ClockSettingsOfTheActiveClockShowTheKeptPriceAgain)
{
    int monitorStarts = 0;
    context.StartConnectionMonitor = [&] { ++monitorStarts; };
    logic.ShowClockPrice(1, 1234, 1);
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
    logic.ClockActivity(2);
    logic.ClockActivity(2);
    logic.ClockActivity(0);
    logic.ClockActivity(3);
    EXPECT_EQ(marks, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    EXPECT_FALSE(context.Clocks[2].Closed);
}

TEST_F(LogicTest, ClearAllClocksEmptiesTheScreen)
{
    farbidder::test::ShowRunningLot(screen);
    context.Clocks[2].Available = true;
    logic.ClearAllClocks();
    EXPECT_EQ(logic.KeptPrice(), 0);
    EXPECT_EQ(Text("LblLotEspece"), QString());
    EXPECT_EQ(Text("pnlVE"), u"--"_s);
    EXPECT_FALSE(context.Clocks[1].Available);
    EXPECT_FALSE(context.Clocks[2].Available);
}

} // namespace
