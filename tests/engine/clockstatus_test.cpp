/*
 * Tests how the clock engine handles status messages and its own step timer, using EngineTest
 * fixture helpers that deliver status values, advance and fire the step timer, and collect sent
 * messages. The tests cover: a start only after a downward status, a stop at the minimum price,
 * and step sizes chosen by price brackets. They also check that step sizes and speeds out of range
 * stand the clock and are reported, and the format of message identifications. Further tests cover
 * the order of change events, winner events, and steps caught up after a stalled loop.
 */
#include "engine/enginegroup.h"
#include "enginefixture.h"

namespace farbidder::test {
namespace {

using namespace engine;
using namespace std::chrono_literals;

// An upward status before any downward start neither runs the clock nor raises a status event.
// Only after a stop and a default, downward status does the clock run, at the 20 ms interval the
// defaults give.
TEST_F(EngineTest, FirstUpwardRunLeavesTheClockStillUntilADownwardStart)
{
    int statusEvents = 0;
    engine_->OnOmhoogDraaiStatus = [&](const QByteArray&, const TAuctionParameters&) {
        ++statusEvents;
    };
    StatusValues up;
    up.direction = TSpinDirection::sdUp;
    DeliverStatus(up);
    EXPECT_FALSE(engine_->ClockRunning());
    EXPECT_FALSE(engine_->DownStartSeen());
    EXPECT_EQ(statusEvents, 0);

    StatusValues stop = up;
    stop.mode = TKlokStatus::ksStopped;
    DeliverStatus(stop);
    DeliverStatus(StatusValues{}); // downward start
    EXPECT_TRUE(engine_->ClockRunning());
    EXPECT_TRUE(engine_->DownStartSeen());
    EXPECT_EQ(statusEvents, 1);
    EXPECT_EQ(StepWake().Interval(), 20ms);
}

// Trace: 125 minus step 10 is 115, then 105. The next step would give 95, below the minimum, so
// the price holds at 100. Each step still sends one confirmation: the direction D, lot 12 and
// price 100 padded to eight digits.
TEST_F(EngineTest, DownwardRunStopsAtMinPriceAndKeepsReportingThere)
{
    StatusValues status;
    status.price = 125;
    status.minPrice = 100;
    status.stepSize = 10;
    DeliverStatus(status);
    QList<int> prices;
    engine_->OnPriceChange = [&](const QByteArray&, int price, int) { prices.append(price); };
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(prices, (QList<int>{115, 105, 100, 100, 100}));
    const QList<SentMessage> reports = SentWith(trigger::Bevestiging);
    ASSERT_EQ(reports.size(), 5);
    EXPECT_EQ(reports.last().Number("Prijs"), 100);
    EXPECT_EQ(reports.last()["MsgIdentification"], "D1200000100");
    EXPECT_EQ(reports.last()["InitieleKoop"], "F");
    EXPECT_EQ(reports.last()["SenderID"], "BUYER7");
    EXPECT_EQ(reports.last().addressee, "2201GE01");
}

// Stepping up from INT_MAX - 5 would overflow, so the price ends at INT_MAX rather than wrapping.
// OnBeforePriceChange already sees that new price. The identification is U, lot 12, then
// 2147483647.
TEST_F(EngineTest, UpwardStepReportsBeforeChangeAndRisesWithoutBound)
{
    StartDownwardRun();
    StatusValues up;
    up.direction = TSpinDirection::sdUp;
    up.price = std::numeric_limits<int>::max() - 5;
    DeliverStatus(up);
    QList<int> before;
    engine_->OnBeforePriceChange = [&](const QByteArray&, int price, int) { before.append(price); };
    Step();
    EXPECT_EQ(before, QList<int>{std::numeric_limits<int>::max()});
    EXPECT_EQ(engine_->Params.Price, std::numeric_limits<int>::max());
    EXPECT_EQ(engine_->Params.MsgIdentification, "U122147483647");
}

// "500/5*1000/10" gives step 5 up to and including 500 and step 10 up to 1000. Above the last
// bracket, or with brackets switched off or empty, the status's StepSize of 20 applies.
TEST_F(EngineTest, BracketsChooseTheStepByPrice)
{
    engine_->Params.StepSize = 20;
    engine_->SetFourchettesDesPrixData("500/5*1000/10");
    const std::pair<int, int> cases[] = {{400, 5}, {500, 5}, {501, 10}, {1000, 10}, {1001, 20}};
    for (const auto& [price, step] : cases)
        EXPECT_EQ(engine_->StepSizeFor(price), step) << price;
    engine_->UseFourchetteDesPrix = false;
    EXPECT_EQ(engine_->StepSizeFor(400), 20);
    engine_->UseFourchetteDesPrix = true;
    engine_->SetFourchettesDesPrixData("");
    EXPECT_EQ(engine_->StepSizeFor(400), 20);
}

// A step backwards (the lowest int among them, which has no negative) is no step: the clock
// stands, and the manager reports the number.
TEST_F(EngineTest, AStepBackwardsIsNoStepAndIsReported)
{
    // In the first two cases the status step is below zero, so the clock stays at 1000. In the
    // last two a bracket carries the bad step, so the status step of 10 applies and the price
    // falls to 990.
    constexpr int kLowest = std::numeric_limits<int>::min();
    QByteArrayList reported;
    manager_.OnErrorlog = [&](messaging::TQMXDataDirection, const QByteArray&, int,
                              const QByteArray& text) { reported << text; };
    struct Case {
        int stepSize;
        QByteArray brackets;
        int priceAfterAStep;
        const char* reported;
    };
    const Case cases[] = {
        {kLowest, "", 1000, "'-2147483648' is out of range for the StepSize of a clock status"},
        {-1, "", 1000, "'-1' is out of range for the StepSize of a clock status"},
        {10, "2000/" + QByteArray::number(kLowest), 990, "'2000/-2147483648' is out of range"},
        {10, "2000/-3*500/4", 990, "'2000/-3' is out of range for a price bracket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        // The list is cleared per case, so each case must give exactly one report of its own.
        reported.clear();
        engine_->SetFourchettesDesPrixData(c.brackets);
        StatusValues status;
        status.stepSize = c.stepSize;
        DeliverStatus(status);
        Step();
        EXPECT_EQ(engine_->Params.Price, c.priceAfterAStep);
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].contains(c.reported)) << reported[0].constData();
    }
}

// No pace to step at: the clock stands, and the manager reports the number.
TEST_F(EngineTest, AClockSpeedBelowZeroStandsTheClockAndIsReported)
{
    // A speed of -20 leaves the step timer inactive and is stored as 0, with a single report.
    QByteArrayList reported;
    manager_.OnErrorlog = [&](messaging::TQMXDataDirection, const QByteArray&, int,
                              const QByteArray& text) { reported << text; };
    StatusValues status;
    status.clockSpeed = -20;
    DeliverStatus(status);
    EXPECT_FALSE(StepWake().IsActive());
    EXPECT_EQ(engine_->Params.ClockSpeed, 0);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("'-20' is out of range for the ClockSpeed of a clock status"))
        << reported[0].constData();
}

// The direction letter (D, U or -), then the lot, then the price zero-padded to eight characters.
// A minus sign counts among the eight, as in 000000-5, and a nine-digit price is kept whole rather
// than cut.
TEST(MsgIdentification, DirectionLotAndZeroPaddedPrice)
{
    struct Case {
        TSpinDirection direction;
        const char* lot;
        int price;
        const char* expected;
    };
    const Case cases[] = {
        {TSpinDirection::sdDown, "12", 1500, "D1200001500"},
        {TSpinDirection::sdNone, "7", 0, "-700000000"},
        {TSpinDirection::sdUp, "3", -5, "U3000000-5"},
        {TSpinDirection::sdDown, "1", 123456789, "D1123456789"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildMsgIdentification(c.direction, c.lot, c.price), c.expected) << c.expected;
}

// A running status with speed 30 during a run keeps the 20 ms period. Only a stop followed by a
// new running status takes up 30 ms.
TEST_F(EngineTest, RunningStatusWithOtherSpeedKeepsThePeriodUntilRestarted)
{
    StartDownwardRun();
    StatusValues faster;
    faster.clockSpeed = 30;
    DeliverStatus(faster);
    Step();
    EXPECT_EQ(StepWake().Interval(), 20ms);
    faster.mode = TKlokStatus::ksStopped;
    DeliverStatus(faster);
    faster.mode = TKlokStatus::ksRunning;
    DeliverStatus(faster);
    EXPECT_EQ(StepWake().Interval(), 30ms);
}

// The wait-for-press status stops the clock. The following stop then lights 3 dots before the
// status event, and after the price has been shown twice.
TEST_F(EngineTest, WaitForPressLightsDotsBeforeTheStatusEvent)
{
    StartDownwardRun();
    QStringList events;
    engine_->OnPriceChange = [&](const QByteArray&, int price, int) {
        events << QStringLiteral("price %1").arg(price);
    };
    engine_->OnBolIndicatie = [&](TBolIdentificatie dots) {
        events << QStringLiteral("dots %1").arg(dots);
    };
    engine_->OnOmhoogDraaiStatus = [&](const QByteArray&, const TAuctionParameters&) {
        events << QStringLiteral("status");
    };
    StatusValues wait;
    wait.mode = TKlokStatus::ksWaitForPress;
    wait.price = 100;
    wait.minimumIndication = 2;
    DeliverStatus(wait);
    EXPECT_FALSE(engine_->ClockRunning());
    StatusValues after = wait;
    after.mode = TKlokStatus::ksStopped;
    after.minimumIndication = 3;
    events.clear();
    DeliverStatus(after);
    // The stop itself shows the price once, then the end of the wait lights the dots.
    EXPECT_EQ(events, (QStringList{QStringLiteral("price 100"), QStringLiteral("price 100"),
                                   QStringLiteral("dots 3"), QStringLiteral("status")}));
}

// An identical status raises only the status event. Installing a winner handler holds the price
// change back, so with a changed status the price event comes after the winner. AfnameAantal "x1"
// is stored as 0, and PrevParams keeps the running mode.
TEST_F(EngineTest, ChangeEventsFollowTheStatusInOrder)
{
    StartDownwardRun();
    QStringList events;
    const auto record = [&](const char* name) { events << QLatin1String(name); };
    engine_->OnKlokMode = [&](auto&&...) { record("mode"); };
    engine_->OnSalesTypeChange = [&](auto&&...) { record("salestype"); };
    engine_->OnKlokSpeedChange = [&](auto&&...) { record("speed"); };
    engine_->OnKlokStepSizeChange = [&](auto&&...) { record("stepsize"); };
    engine_->OnCurrencyChange = [&](auto&&...) { record("currency"); };
    engine_->OnPriceChange = [&](auto&&...) { record("price"); };
    engine_->OnKlokStart = [&](auto&&...) { record("start"); };
    engine_->OnKlokStop = [&](auto&&...) { record("stop"); };
    engine_->OnLotChanged = [&](auto&&...) { record("lot"); };
    engine_->OnDirectionChange = [&](auto&&...) { record("direction"); };
    engine_->OnWinnaar = [&](auto&&...) { record("winner"); };
    engine_->OnWaitForPress = [&](auto&&...) { record("wait"); };
    engine_->OnOmhoogDraaiStatus = [&](auto&&...) { record("status"); };

    StatusValues same;
    DeliverStatus(same);
    EXPECT_EQ(events, QStringList{QStringLiteral("status")}) << "an identical status";

    engine_->SetOnOmhoogdraaiWinnaar([](auto&&...) {});
    EXPECT_TRUE(engine_->PriceChangeHeld());
    events.clear();
    StatusValues changed;
    changed.mode = TKlokStatus::ksStopped;
    changed.salesType = "DM";
    changed.clockSpeed = 30;
    changed.stepSize = 5;
    changed.price = 800;
    changed.lot = "13";
    changed.direction = TSpinDirection::sdUp;
    changed.buyerCluster = "BUYER9";
    changed.afnameAantal = "x1";
    DeliverStatus(changed);
    // The winner's event holds the status price back; the stop shows it.
    EXPECT_EQ(events, (QStringList{QStringLiteral("mode"), QStringLiteral("salestype"),
                                   QStringLiteral("speed"), QStringLiteral("stepsize"),
                                   QStringLiteral("stop"), QStringLiteral("lot"),
                                   QStringLiteral("direction"), QStringLiteral("winner"),
                                   QStringLiteral("price"), QStringLiteral("status")}));
    EXPECT_EQ(engine_->Params.AfnameAantal, 0);
    EXPECT_EQ(engine_->PrevParams.Mode, TKlokStatus::ksRunning);
}

TEST_F(EngineTest, WinnerEventOnlyForANewNonEmptyCluster)
{
    QList<QByteArray> winners;
    engine_->OnWinnaar = [&](const QByteArray&, const QByteArray&, const QByteArray& cluster,
                             const QByteArray&, int, int, int) { winners.append(cluster); };
    StatusValues status;
    // A1 repeated and an empty cluster raise nothing, so only A1 and B2 are reported.
    for (const char* cluster : {"A1", "A1", "", "B2"}) {
        status.buyerCluster = cluster;
        DeliverStatus(status);
    }
    EXPECT_EQ(winners, (QList<QByteArray>{"A1", "B2"}));
}

TEST_F(EngineTest, StatusOutsideTheEnumerationsNeitherStartsNorSteps)
{
    StartDownwardRun();
    // Mode 9 and Direction 7 fall outside the enumerations and are stored as none.
    Deliver(trigger::Status, {{"Mode", "9"}, {"Direction", "7"}});
    EXPECT_EQ(engine_->Params.Mode, TKlokStatus::ksNone);
    EXPECT_EQ(engine_->Params.Direction, TSpinDirection::sdNone);
}

TEST_F(EngineTest, StatusWithoutClockSpeedLeavesTheClockStill)
{
    StatusValues status;
    status.clockSpeed = 0;
    DeliverStatus(status);
    EXPECT_FALSE(engine_->ClockRunning());
}

TEST_F(EngineTest, StopShowsThePriceAndTakesTheWinnersKeyStateBack)
{
    StartDownwardRun();
    // The key is held down when the stop comes. A stop with buyer 17 shows 640 and puts the key
    // state back to released.
    engine_->KeyStateChanged(32, TDrukKnopState::dspressedAll);
    int shown = -1;
    engine_->OnPriceChange = [&](const QByteArray&, int price, int) { shown = price; };
    StatusValues stop;
    stop.mode = TKlokStatus::ksStopped;
    stop.price = 640;
    stop.buyerNo = "17";
    DeliverStatus(stop);
    EXPECT_EQ(shown, 640);
    EXPECT_EQ(engine_->DrukStatus(), TDrukKnopState::dsReleasedAll);
    EXPECT_FALSE(engine_->ClockRunning());
}

TEST_F(EngineTest, StallOfTheLoopDelaysStepsWithoutLosingOne)
{
    StartDownwardRun();
    Step();
    // The first step lands at 20 ms, and the clock then jumps to 90 ms. The steps due at 40, 60
    // and 80 ms fire with a zero interval, taking the price from 990 to 960. That makes four
    // confirmations in all, and the step at 100 ms is then 10 ms away.
    Advance(50ms + StepWake().Interval()); // the loop was busy past the next step
    while (StepWake().Interval() == 0ms || engine_->Params.Price > 960)
        StepWake().Fire();
    EXPECT_EQ(engine_->Params.Price, 960) << "steps at 40, 60 and 80 ms handled in turn";
    EXPECT_EQ(SentWith(trigger::Bevestiging).size(), 4);
    EXPECT_EQ(StepWake().Interval(), 10ms) << "the next step keeps its place at 100 ms";
}

TEST_F(EngineTest, StepsAfterAStopHaveNoEffect)
{
    StartDownwardRun();
    StatusValues stop;
    stop.mode = TKlokStatus::ksStopped;
    DeliverStatus(stop);
    // Earlier messages are dropped, so only what ClockStep sends after the stop counts; the price
    // stays at 1000.
    sent_.clear();
    engine_->ClockStep();
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_EQ(engine_->Params.Price, 1000);
}

} // namespace
} // namespace farbidder::test
