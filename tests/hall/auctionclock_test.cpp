// The auction clock as pure logic: its timers fire when the test says so.
#include "auctionclock.h"
#include "common/faketimer.h"
#include "hallfixture.h"

#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using engine::TKlokStatus;
using engine::TSpinDirection;
using test::FakeTimers;

struct ClockRig {
    explicit ClockRig(QList<THallLot> lots, QList<TFloorBid> floorBids = {})
        : bids(std::move(floorBids))
    {
        TClockSettings settings;
        settings.Brackets = "1000/5*";
        settings.MaxPressAgeMs = 100;
        clock = std::make_unique<TAuctionClock>(
            settings, std::move(lots), [this](const THallLot&) { return bids; }, timers.Factory(),
            stepTimers.Factory(), [this] { return now; });
        clock->OnStatus = [this](const engine::TAuctionParameters& s) { statuses.append(s); };
        clock->OnSold = [this](const THallLot& lot) { sold.append(lot); };
        clock->OnClosed = [this] { ++closed; };
        clock->Start();
    }
    FakeTimers::Timer& StepTimer() { return *stepTimers.All()[0]; }
    // The time of a step passes each time, whether or not the clock is stepping.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            now += std::chrono::milliseconds(clock->State().ClockSpeed);
            StepTimer().Fire();
        }
    }
    // The pause before a lot runs, the press window, the next dot, the pause after a sale.
    void Phase() { timers.All()[0]->Fire(); }
    const engine::TAuctionParameters& Last() const { return statuses.back(); }

    FakeTimers timers;
    FakeTimers stepTimers;
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1)};
    QList<TFloorBid> bids;
    QList<engine::TAuctionParameters> statuses;
    QList<THallLot> sold;
    int closed = 0;
    std::unique_ptr<TAuctionClock> clock;
};

TConfirmation Press(const QByteArray& step, int reactionMs, int button = 1)
{
    return {"ACH1001", "1001", button, true, reactionMs, step, "PECHEUR"};
}

TEST(AuctionClock, RunsDownByTheBracketsAndSellsAtTheStepOfThePress)
{
    ClockRig rig({test::Lot("12", 1100, 800)}, {{"5001", 1000, 1000, 200, "SALLE 1"}});
    ASSERT_EQ(rig.statuses.size(), 1);
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksStopped);
    EXPECT_EQ(rig.Last().Price, 1100);

    rig.Phase();
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksRunning);
    EXPECT_EQ(rig.Last().Direction, TSpinDirection::sdDown);
    EXPECT_EQ(rig.Last().MsgIdentification, "D1200001100");
    EXPECT_EQ(rig.StepTimer().Interval(), std::chrono::milliseconds(30));

    rig.Steps(9);
    EXPECT_EQ(rig.clock->State().Price, 1010);
    rig.Steps(1); // 1000: the floor buyer presses; the clock stops for the press window
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksStopped);
    EXPECT_EQ(rig.Last().Price, 1000);
    EXPECT_TRUE(rig.Last().BuyerNo.isEmpty());
    rig.Steps(5);
    EXPECT_EQ(rig.clock->State().Price, 1000);
    rig.Phase();
    ASSERT_EQ(rig.sold.size(), 1);
    EXPECT_EQ(rig.sold[0].BuyerCode, "5001");
    EXPECT_EQ(rig.sold[0].SoldPrice, 1000);
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksStopped);
    EXPECT_EQ(rig.Last().BuyerNo, "5001#SALLE 1");
    EXPECT_EQ(rig.Last().AfnameAantal, 3);

    rig.Phase(); // the catalogue is sold out
    EXPECT_EQ(rig.closed, 1);
    EXPECT_TRUE(rig.clock->IsClosed());
}

TEST(AuctionClock, WaitsAtTheMinimumOneStatusPerDotThenWithdraws)
{
    ClockRig rig({test::Lot("7", 850, 800), test::Lot("8", 900, 800)});
    rig.Phase();
    rig.Steps(10); // by 5 below 1000: 850 to 800
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksWaitForPress);
    EXPECT_EQ(rig.Last().MinimumIndication, 1);
    EXPECT_EQ(rig.Last().Price, 800);
    rig.Phase();
    EXPECT_EQ(rig.Last().MinimumIndication, 2);
    rig.Phase();
    EXPECT_EQ(rig.Last().MinimumIndication, 3);
    EXPECT_TRUE(rig.sold.isEmpty());
    rig.Phase();
    ASSERT_EQ(rig.sold.size(), 1);
    EXPECT_EQ(rig.sold[0].Outcome, TLotOutcome::Withdrawn);
    EXPECT_EQ(rig.Last().BuyerNo, TAuctionClock::WithdrawnBuyer);
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksStopped);
    EXPECT_EQ(rig.Last().MinimumIndication, 0);

    rig.Phase(); // the next lot is shown
    EXPECT_EQ(rig.Last().LotNumber, "8");
    EXPECT_EQ(rig.clock->Transactions(3).front()->LotNumber, "7");
}

TEST(AuctionClock, APressDuringTheWaitBuysAtTheMinimum)
{
    ClockRig rig({test::Lot("7", 850, 800)});
    rig.Phase();
    rig.Steps(10);
    rig.Phase(); // second dot
    rig.clock->Confirm(Press("D700000800", 1500));
    rig.Phase();
    ASSERT_EQ(rig.sold.size(), 1);
    EXPECT_EQ(rig.sold[0].BuyerCode, "1001");
    EXPECT_EQ(rig.sold[0].BuyerCluster, "ACH1001");
    EXPECT_EQ(rig.sold[0].SoldPrice, 800);
}

TEST(AuctionClock, SaleMethodDmRunsUpWhileMoreThanOneHolds)
{
    ClockRig rig({test::Lot("3", 1100, 500, "DM")},
                 {{"5001", 900, 950, 200, "SALLE 1"}, {"5002", 900, 1000, 300, "SALLE 2"}});
    rig.Phase();
    rig.Steps(30); // 1100 to 1000 by 10, then by 5
    rig.Phase();   // both hold: the clock turns upward from 900
    EXPECT_EQ(rig.Last().Direction, TSpinDirection::sdUp);
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksRunning);
    EXPECT_EQ(rig.Last().Price, 900);
    EXPECT_EQ(rig.StepTimer().Interval(), std::chrono::milliseconds(20));
    rig.Steps(11); // by 5 up to 950; 5001 lets go before 955
    ASSERT_EQ(rig.sold.size(), 1);
    EXPECT_EQ(rig.sold[0].BuyerCode, "5002");
    EXPECT_EQ(rig.sold[0].SoldPrice, 950);
}

TEST(AuctionClock, InTheUpwardPhaseAConfirmedReleaseLeavesTheOtherBuyer)
{
    ClockRig rig({test::Lot("3", 1100, 500, "DM")}, {{"5001", 900, 2000, 200, "SALLE 1"}});
    rig.Phase();
    rig.Steps(30);
    rig.clock->Confirm(Press("D300000900", 0));
    rig.Phase();
    ASSERT_EQ(rig.Last().Direction, TSpinDirection::sdUp);
    rig.Steps(3);
    rig.clock->Confirm({"ACH1001", "1001", 1, false, 0, "U300000915", "PECHEUR"}); // still holding
    EXPECT_TRUE(rig.sold.isEmpty());
    rig.clock->Confirm({"ACH1001", "1001", 1, false, 45, "U300000915", "PECHEUR"}); // released
    ASSERT_EQ(rig.sold.size(), 1);
    EXPECT_EQ(rig.sold[0].BuyerCode, "5001");
    EXPECT_EQ(rig.sold[0].SoldPrice, 915);
}

// The floor presses at 1000 (step 10, 200 ms); a buyer's press arrives during the window.
TEST(AuctionClock, APressInFlightCountsAtTheStepItNames)
{
    struct Case {
        const char* step;
        int reactionMs;
        const char* buyer;
        int price;
    } cases[] = {
        {"D1200001020", 300, "1001", 1020}, // an earlier step, still recent: it wins
        {"D1200001090", 300, "1001", 1030}, // too old: counts three steps (100 ms) back
        {"D1200000995", 10, "5001", 1000},  // a later step loses
        {"D1200001000", 150, "1001", 1000}, // the same step: the quicker reaction
        {"D1200001000", 250, "5001", 1000},
        {"D9900001000", 100, "1001", 1000}, // another lot's step: where the clock is
        {"garbage", 300, "5001", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ClockRig rig({test::Lot("12", 1100, 800)}, {{"5001", 1000, 1000, 200, "SALLE 1"}});
        rig.Phase();
        rig.Steps(10);
        rig.clock->Confirm(Press(c.step, c.reactionMs));
        rig.Phase();
        ASSERT_EQ(rig.sold.size(), 1);
        EXPECT_EQ(rig.sold[0].BuyerCode, c.buyer);
        EXPECT_EQ(rig.sold[0].SoldPrice, c.price);
    }
}

TEST(WinnerRule, EarliestStepThenQuickestReactionThenFirstArrival)
{
    struct Case {
        QList<TPress> presses;
        int winner;
    } cases[] = {
        {{{0, 5, 100, 0}, {1, 4, 900, 1}}, 1},
        {{{0, 5, 100, 1}, {1, 5, 90, 0}, {2, 5, 95, 2}}, 1},
        {{{0, 5, 100, 3}, {1, 5, 100, 2}}, 1},
        {{{0, 7, 0, 0}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseWinner(c.presses)->Bidder, c.winner);
    EXPECT_FALSE(ChooseWinner({}));
}

TEST(AuctionClock, ClosingLeavesTheLotUnsoldAndIgnoresLaterPresses)
{
    ClockRig rig({test::Lot("12", 1100, 800), test::Lot("13", 1100, 800)});
    rig.Phase();
    rig.Steps(3);
    rig.clock->Close();
    EXPECT_EQ(rig.closed, 1);
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksStopped);
    EXPECT_TRUE(rig.Last().LotNumber.isEmpty());
    EXPECT_EQ(rig.clock->Lots()[0].Outcome, TLotOutcome::Pending);
    EXPECT_EQ(rig.clock->CurrentLot(), nullptr);
    rig.clock->Confirm(Press("D1200001070", 0));
    rig.Steps(3);
    EXPECT_TRUE(rig.sold.isEmpty());
}

} // namespace
} // namespace farbidder::hall
