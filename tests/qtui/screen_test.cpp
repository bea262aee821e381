// The clock controller with the buyer's own screen: what the buyer sees and what the buy key
// does, whatever the central system and the gateway send.
#include "qtui/linequality.h"
#include "uisupport/screencolours.h"
#include "engine/buykeyvalues.h"
#include "screenrig.h"

#include <QLabel>
#include <QTest>
#include <functional>
#include <limits>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace colour = display::colour;

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

QByteArray Number(int value)
{
    return QByteArray::number(value);
}

void Activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Numbers no clock can take are refused before any arithmetic is done on them, and said so; the
// screen goes on showing what it showed.
TEST_F(BuyerScreenTest, NumbersNoClockCanTakeAreRefusedAndReported)
{
    ReceiveStatus(2455, 5);
    ASSERT_EQ(Shown("LblPriceValue"), u"24.55"_s);
    const struct {
        const char* what;
        std::function<void()> receive;
        const char* reported;
        const char* price;
    } cases[] = {
        {"a gateway status stepping by -1", [&] { ReceiveStatus(kMin, -1); }, "StepSize",
         "-21474836.48"},
        {"a price change stepping by -1",
         [&] {
             Receive("PC", {{"ClockId", "1"}, {"Price", Number(kMin)}, {"StepValue", "-1"}});
         },
         "StepValue", "-21474836.48"},
        {"more buyers pressing than a number holds",
         [&] {
             Receive("ODDK", {{"AantalThuiskopers", Number(kMax)}, {"AantalZaalkopers", "1"}});
         },
         "AantalZaalkopers", "-21474836.48"},
        {"fewer than no buyers pressing",
         [&] {
             Receive("ODDK", {{"AantalThuiskopers", "-3"}, {"AantalZaalkopers", "1"}});
         },
         "AantalThuiskopers", "-21474836.48"},
        {"a price bracket stepping backwards",
         [&] {
             Receive("ODF", {{"Fourchettes", "2000/-7*"}});
         },
         "-7", "-21474836.48"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors_.clear();
        c.receive();
        ASSERT_EQ(errors_.size(), 1) << errors_.join('\n').constData();
        EXPECT_TRUE(errors_[0].contains("out of range")) << errors_[0].constData();
        EXPECT_TRUE(errors_[0].contains(c.reported)) << errors_[0].constData();
        EXPECT_EQ(Shown("LblPriceValue"), QString::fromLatin1(c.price));
    }
    // The refused step stands the clock still; the next sound status moves it again.
    ReceiveStatus(1000, 5);
    Step();
    EXPECT_EQ(Shown("LblPriceValue"), u"9.95"_s);
}

// Brackets 500/5 and 1000/10 over a step size of 20: below 10.00 the clock steps by 0.10, and the
// screen shows every price it reaches.
TEST_F(BuyerScreenTest, ThePriceShownIsRoundedToTheStepOfItsBracket)
{
    Receive("ODF", {{"Fourchettes", "500/5*1000/10*"}});
    ReceiveStatus(1040, 20);
    QStringList shown{Shown("LblPriceValue")};
    for (int step = 0; step < 5; ++step) {
        Step();
        shown << Shown("LblPriceValue");
    }
    EXPECT_EQ(shown,
              (QStringList{u"10.40"_s, u"10.20"_s, u"10.00"_s, u"9.90"_s, u"9.80"_s, u"9.70"_s}));
    Receive("PC", {{"ClockId", "1"}, {"Price", "970"}, {"StepValue", "20"}});
    EXPECT_EQ(Shown("LblPriceValue"), u"9.70"_s);
    Receive("PC", {{"ClockId", "1"}, {"Price", "1234"}, {"StepValue", "20"}});
    EXPECT_EQ(Shown("LblPriceValue"), u"12.20"_s);
}

// The gateway refuses every press of a buyer it blocks: the own-buyer panel stays red and the
// buy key takes no press until the gateway lifts the block, whatever lots come meanwhile.
TEST_F(BuyerScreenTest, TheGatewaysBlockStandsUntilTheGatewayLiftsIt)
{
    const auto blocked = [&] {
        return Background("pnlownbuyerid") == colour::Red && engine::BuyKeyValues().BuyBlocked;
    };
    Receive("ODBS", {{"BlockMode", "1"}, {"KoperID", "1001"}});
    EXPECT_TRUE(blocked());
    Receive("ODL", {{"LotNumber", "8"},
                    {"LotData", "Criee#1#D#1#8#Ar Mor#R#900#1000#Sole#2"
                                "#P#Entier#12#3#SOL#1#x#A#xx"}});
    EXPECT_EQ(Shown("LblLotLot"), u"8"_s);
    EXPECT_TRUE(blocked());
    ReceiveStatus(1000, 10, 1);
    ReceiveStatus(1000, 10);
    EXPECT_TRUE(blocked());

    Receive("ODBS", {{"BlockMode", "0"}, {"KoperID", "1001"}});
    EXPECT_EQ(Background("pnlownbuyerid"), colour::Green);
    EXPECT_FALSE(engine::BuyKeyValues().BuyBlocked);
}

// The light shows the line as measured, and the buy key is off exactly while it shows a bad
// line, whichever window the buyer has in front.
TEST_F(BuyerScreenTest, TheBuyKeyFollowsTheLightWhicheverWindowIsActive)
{
    QWidget otherWindow;
    for (QWidget* active : {static_cast<QWidget*>(&screen_), &otherWindow}) {
        SCOPED_TRACE(active == &screen_ ? "the clock screen is active" : "another window is");
        ASSERT_NO_FATAL_FAILURE(Activate(*active));
        MeasureLine(350ms);
        EXPECT_EQ(Shown("pnlGE"), u"MAUVAIS"_s);
        EXPECT_EQ(BuyKey(), 0);
        MeasureLine(90ms);
        EXPECT_EQ(Shown("pnlGE"), u"OK"_s);
        EXPECT_EQ(BuyKey(), engine::TBuyKeyValues::SpaceBar);
    }
}

// Leaving the clock, by the central system's word or because its auction ended, leaves no lot
// running and no line quality on the screen.
TEST_F(BuyerScreenTest, ALeftClockShowsNoLineQualityAndRunsNoLot)
{
    const auto follow = [&] {
        rig_.klok.SelectClock(1);
        AnswerLineCheck();
        ReceiveStatus(2455, 5, 1);
        ReceiveStatus(2455, 5);
        ASSERT_EQ(Shown("pnlGE"), u"OK"_s);
        ASSERT_TRUE(rig_.klok.ClockRunning());
    };
    ASSERT_NO_FATAL_FAILURE(follow());
    Receive("GTZ", {{"ClockID", "1"}});
    EXPECT_EQ(screen_.GetActiveClock(), 0);
    EXPECT_FALSE(rig_.klok.ClockRunning());
    EXPECT_EQ(Shown("pnlGE"), u"--"_s);
    EXPECT_NE(Background("pnlGE"), colour::Lime);

    ASSERT_NO_FATAL_FAILURE(follow());
    Receive("LV", {{"ClockId", "1"}});
    EXPECT_EQ(screen_.GetActiveClock(), 0);
    EXPECT_EQ(Shown("pnlGE"), u"--"_s);
    MeasureLine(90ms);
    EXPECT_EQ(Shown("pnlGE"), u"--"_s);
}

} // namespace
} // namespace farbidder::test
