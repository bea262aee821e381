// The auction clock as pure logic: its timers fire when the test says so.
#include "hall/auctionclock.h"
#include "common/faketimer.h"
#include "hallfixture.h"

#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using engine::TKlokStatus;
using engine::TSpinDirection;
using test::FakeTimers;

struct ClockRig {
    explicit ClockRig(QList<THallLot> lots, QList<TFloorBid> floorBids = {},
                      const QByteArray& brackets = "1000/5*")
        : bids(std::move(floorBids))
    {
        TClockSettings settings;
        settings.Brackets = brackets;
        settings.MaxPressAgeMs = 100;
        clock = std::make_unique<TAuctionClock>(
            settings, std::move(lots), [this](const THallLot&) { return bids; }, timers.Factory(),
            stepTimers.Factory(), [this] { return now; });
        clock->OnStatus = [this](const engine::TAuctionParameters& s) { statuses.append(s); };
        clock->OnSold = [this](const THallLot& lot) { sold.append(lot); };
        clock->OnClosed = [this] { ++closed; };
        clock->OnPressing = [this](int home, int floor, const QByteArray&) {
            pressing.append(QByteArray::number(home) + '/' + QByteArray::number(floor));
        };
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
    QByteArrayList pressing; // "home/floor" as published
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

// The hall's brackets step by 10 down to 10.00 and by 5 below: a status naming 10 would make
// the buyers' screens show 995 as 9.90.
TEST(AuctionClock, TheStatusNamesAStepEveryPriceOfTheRunIsAWholeNumberOf)
{
    struct Case {
        const char* brackets;
        int start;
        int minimum;
        int step;
    } cases[] = {
        {"1000/5*3000/10*", 1100, 800, 5},
        {"1000/5*3000/10*", 2500, 1500, 10},
        {"1000/5*3000/10*", 900, 500, 5},
        {"", 1100, 800, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ClockRig rig({test::Lot("12", c.start, c.minimum)}, {}, c.brackets);
        EXPECT_EQ(rig.Last().StepSize, c.step);
        rig.Phase();
        EXPECT_EQ(rig.Last().StepSize, c.step);
        for (int i = 0; i < 400 && rig.clock->State().Mode == TKlokStatus::ksRunning; ++i) {
            EXPECT_EQ(rig.clock->State().Price % c.step, 0) << rig.clock->State().Price;
            rig.Steps(1);
        }
    }
    // Above its last bracket a buyer's clock steps by the status's step: it must be the hall's.
    ClockRig high({test::Lot("13", 3500, 800)}, {}, "1000/5*3000/10*");
    EXPECT_EQ(high.Last().StepSize, 10);
}

TEST(AuctionClock, TheStopStatusNamesTheStepItStoppedAt)
{
    ClockRig rig({test::Lot("12", 1100, 800)});
    rig.Phase();
    rig.Steps(10); // the hall is at 10.00; a press for 10.30 is still on its way
    rig.clock->Confirm(Press("D1200001030", 100));
    EXPECT_EQ(rig.Last().Mode, TKlokStatus::ksStopped);
    EXPECT_EQ(rig.Last().Price, 1030);
    EXPECT_EQ(rig.Last().MsgIdentification, "D1200001030");
}

TEST(AuctionClock, APressingBuyersCountGoesOutOnlyWhenItChanges)
{
    ClockRig rig({test::Lot("3", 1100, 500, "DM")}, {{"5001", 900, 2000, 200, "SALLE 1"}});
    rig.Phase();
    rig.Steps(30); // the floor presses at 9.00
    rig.clock->Confirm(Press("D300000900", 0));
    rig.Phase(); // both hold: the clock turns upward
    for (int step = 0; step < 3; ++step) {
        rig.Steps(1);
        rig.clock->Confirm({"ACH1001", "1001", 1, false, 0, rig.clock->State().MsgIdentification,
                            "PECHEUR"}); // still holding, as every step reports
    }
    EXPECT_EQ(rig.pressing, (QByteArrayList{"0/0", "0/1", "1/1"}));
}

// A buyer blocked, refused or logged out in the middle of a lot kept the press he made before,
// as his later reports were refused before they reached the clock, and bought the lot when the
// others let go.
TEST(AuctionClock, ABuyerWhoMayNoLongerBuyDropsOutOfTheLotAtOnce)
{
    // Upward: the floor buyer is left holding and buys at the price of the moment.
    ClockRig up({test::Lot("3", 1100, 500, "DM")}, {{"5001", 900, 2000, 200, "SALLE 1"}});
    up.Phase();
    up.Steps(30);
    up.clock->Confirm(Press("D300000900", 0));
    up.Phase();
    up.Steps(3);
    up.clock->DropBuyer("ACH1001");
    ASSERT_EQ(up.sold.size(), 1);
    EXPECT_EQ(up.sold[0].BuyerCode, "5001");
    EXPECT_EQ(up.sold[0].SoldPrice, 915);
    EXPECT_EQ(up.pressing.back(), "0/1");

    // His press alone stopped the clock: it runs on down from there, and another buys.
    ClockRig alone({test::Lot("12", 1100, 800)});
    alone.Phase();
    alone.Steps(4);
    alone.clock->Confirm(Press("D1200001060", 50));
    ASSERT_EQ(alone.Last().Mode, TKlokStatus::ksStopped);
    alone.clock->DropBuyer("ACH1001");
    EXPECT_EQ(alone.Last().Mode, TKlokStatus::ksRunning);
    EXPECT_EQ(alone.Last().Direction, TSpinDirection::sdDown);
    EXPECT_EQ(alone.Last().Price, 1060);
    alone.Steps(2);
    alone.clock->Confirm({"ACH1002", "1002", 1, true, 80, "D1200001040", "MAREYEUR"});
    alone.Phase();
    ASSERT_EQ(alone.sold.size(), 1);
    EXPECT_EQ(alone.sold[0].BuyerCluster, "ACH1002");
    EXPECT_EQ(alone.sold[0].SoldPrice, 1040);
    EXPECT_EQ(alone.Last().BuyerNo, "1002#MAREYEUR");
}

TEST(AuctionClock, AClosedClockReopensWithTheLotsNotSoldYetOrTheCatalogueAgain)
{
    ClockRig rig({test::Lot("12", 1100, 800), test::Lot("13", 1100, 800)});
    EXPECT_FALSE(rig.clock->Reopen());
    rig.Phase();
    rig.Steps(3);
    rig.clock->Close();
    ASSERT_TRUE(rig.clock->Reopen());
    EXPECT_FALSE(rig.clock->IsClosed());
    EXPECT_EQ(rig.Last().LotNumber, "12");
    EXPECT_EQ(rig.Last().Price, 1100);

    for (const char* lot : {"12", "13"}) {
        rig.Phase();
        rig.Steps(3);
        rig.clock->Confirm(Press(rig.clock->State().MsgIdentification, 10));
        rig.Phase();
        ASSERT_EQ(rig.sold.back().LotNumber, lot);
        rig.Phase();
    }
    ASSERT_TRUE(rig.clock->IsClosed());
    ASSERT_TRUE(rig.clock->Reopen());
    EXPECT_EQ(rig.Last().LotNumber, "12");
    EXPECT_TRUE(rig.clock->Transactions(3).isEmpty());
}

} // namespace
} // namespace farbidder::hall
