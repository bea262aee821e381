// The hall relay on its own: what each relay puts on the hall's multicast, as the hall display
// decodes it, and the board's presses as the engine takes them.
#include "common/eventloop.h"
#include "slaverig.h"

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

// A slave following clock 1 for the hall clock "2201C1", with the hall's display listening:
// each test on its own addresses and groups.
class RelayTest : public SlaveHallTest {
protected:
    void Listen(int block)
    {
        SKIP_WITHOUT_LOOPBACK_MULTICAST(Groups(block).Clock1);
        block_ = block;
        config_.Display.Clock1Group = Groups(block).Clock1;
        config_.Display.Clock2Group = Groups(block).Clock2;
        config_.Display.Interface = QString::fromLatin1(Address(block, 6));
        events_.ToStandardOutput = false;
        events_.OnLine = [this](const QString& line) { log_ << line; };
        display_ = std::make_unique<hall::THallDisplay>(config_.Display, events_);
        display_->Open();
        slave_ = std::make_unique<SlaveClient>(
            Address(block, 5), QStringList{u"slave"_s, u"auctioncode=XY"_s}, Groups(block));
        slave_->relay->SetUpHall();
        slave_->screen.SetActiveClock(1);
    }
    // The display's next `count` events of hall clock 1.
    QStringList Next(qsizetype count)
    {
        const qsizetype from = DisplayEvents(1).size();
        waitUntil([&] { return DisplayEvents(1).size() >= from + count; });
        return DisplayEvents(1).mid(from);
    }

    hall::TEventLog events_;
    std::unique_ptr<hall::THallDisplay> display_;
};

TEST_F(RelayTest, TheLotsAuctionFieldsAreCutOffAndMissingOnesRelayedEmpty)
{
    Listen(10);
    if (IsSkipped())
        return;
    struct Case {
        QByteArray lotData;
        QString auction;
        QString lot;
    };
    const Case cases[] = {
        {"Kesta#TAV#MATIN#1#101#Ar Mor", u"Kesta, code TAV, sale MATIN 1"_s, u"101#Ar Mor"_s},
        {"Kesta#TAV#MATIN#1", u"Kesta, code TAV, sale MATIN 1"_s, u"none"_s},
        {"Kesta#TAV", u"Kesta, code TAV, sale  "_s, u"none"_s},
        {"", u", code , sale  "_s, u"none"_s},
    };
    for (const Case& c : cases) {
        slave_->relay->Lot(c.lotData);
        EXPECT_EQ(Next(2), (QStringList{u"auction: clock 1, "_s + c.auction,
                                        u"current lot: clock 1, "_s + c.lot}))
            << c.lotData.constData();
    }
}

TEST_F(RelayTest, TheWinnerIsCutIntoCodeAndNameAndTheCreditLimitGoesAsALimitUpdate)
{
    Listen(11);
    if (IsSkipped())
        return;
    slave_->klok.Engine().Params.BuyerDisplayType = 1;
    slave_->relay->Winnaar("1001#PECHEUR#GRAND", 1095);
    EXPECT_EQ(Next(2), (QStringList{u"buyer info: clock 1, 1001 PECHEUR (name shown)"_s,
                                    u"price: clock 1, 10.95"_s}));
    slave_->klok.Engine().Params.BuyerDisplayType = 0;
    slave_->relay->Winnaar("MINPRICE", 900);
    EXPECT_EQ(Next(2), (QStringList{u"buyer info: clock 1, MINPRICE  (name hidden)"_s,
                                    u"price: clock 1, 9.00"_s}));
    slave_->relay->CreditLimit("1002", true, 2500);
    EXPECT_EQ(Next(1), QStringList{u"credit limit: buyer 1002, 2500.00 free, not authorised"_s});
}

TEST_F(RelayTest, ABoardPressWhileTheClockIsNotRunningChangesNothing)
{
    Listen(12);
    if (IsSkipped())
        return;
    engine::TOmhoogDraaiEngine& engine = slave_->klok.Engine();
    devices::TQMX_48DI& board = slave_->klok.LocalBuyers();
    slave_->klok.HallButtons = QStringList{u"3=HALL3"_s};
    engine.SetHallBuyerId("BEFORE");
    board.SetEnabled(true);
    board.SetPressMode(1);
    for (engine::TKlokStatus mode :
         {engine::TKlokStatus::ksStopped, engine::TKlokStatus::ksWaitForPress}) {
        engine.Params.Mode = mode;
        slave_->board->Press(3);
        slave_->PollBoard();
        EXPECT_EQ(board.FirstChosen(), 3) << "the board saw the press";
        EXPECT_EQ(engine.PressCount(), 0);
        EXPECT_EQ(engine.HallBuyerId(), "BEFORE");
        EXPECT_EQ(engine.DrukStatus(), engine::TDrukKnopState::dsReleased);
    }
    engine.Params.Mode = engine::TKlokStatus::ksRunning;
    slave_->PollBoard();
    EXPECT_EQ(engine.PressCount(), 1) << "the same press counts once the clock runs";
    EXPECT_EQ(engine.HallBuyerId(), "HALL3");
}

// The hall's multicast takes a datagram every 60 ms and the clock steps every 30: a price at
// every step would leave the hall's displays further and further behind the clock.
TEST_F(RelayTest, StepPricesGoNoFasterThanTheHallTakesThemTheNewestFirstAndInOrder)
{
    Listen(13);
    if (IsSkipped())
        return;
    FakeTimers relayTimers;
    slave_->relay.reset();
    slave_->relay = std::make_unique<app::TSlaveRelay>(slave_->klok, slave_->settings, Groups(13),
                                                       relayTimers.Factory());
    engine::TAuctionParameters& status = slave_->klok.Engine().Params;
    const auto step = [&](int price) {
        status.Price = price;
        slave_->relay->KlokStap();
    };
    const auto interval = [&] { relayTimers.WithInterval(app::THallRelayQueue::Interval)->Fire(); };

    step(1100);
    step(1095);
    step(1090);
    EXPECT_EQ(Next(1), QStringList{u"price: clock 1, 11.00"_s});
    interval();
    EXPECT_EQ(Next(1), QStringList{u"price: clock 1, 10.90"_s});
    interval(); // nothing waits: the next step's price goes at once
    step(1085);
    EXPECT_EQ(Next(1), QStringList{u"price: clock 1, 10.85"_s});
    step(1080);
    status.MinPrice = 1080;
    slave_->relay->AfterBolIndicatie(1);
    interval();
    interval();
    EXPECT_EQ(Next(2), (QStringList{u"price: clock 1, 10.80"_s, u"dots: clock 1, 1"_s}));
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(DisplayEvents(1).filter(u"price"_s).size(), 4) << "no price twice";
    slave_->relay.reset(); // before its timers
}

// A gateway gone wrong sends next lots without end: they must neither pile up on the way to the
// hall nor hold back the prices of the lots being sold. A newer text replaces one still waiting.
TEST_F(RelayTest, AFloodOfNextLotsNeitherPilesUpNorHoldsThePricesBack)
{
    Listen(14);
    if (IsSkipped())
        return;
    for (int i = 0; i < 20000; ++i)
        slave_->relay->NextLots("lot " + QByteArray::number(i));
    slave_->relay->Winnaar("1001#PECHEUR", 1095);

    ASSERT_TRUE(waitUntil([&] { return !DisplayEvents(1).filter(u"price: "_s).isEmpty(); },
                          std::chrono::milliseconds(3000)))
        << "the sale's price is held behind the next lots";
    pumpFor(std::chrono::milliseconds(300));
    const QStringList nextLots = DisplayEvents(1).filter(u"next lots: "_s);
    EXPECT_LE(nextLots.size(), 3) << "next lots that were already out of date went out";
    ASSERT_FALSE(nextLots.isEmpty());
    EXPECT_EQ(nextLots.last(), u"next lots: clock 1, lot 19999"_s);
    EXPECT_EQ(DisplayEvents(1).filter(u"buyer info: "_s),
              QStringList{u"buyer info: clock 1, 1001 PECHEUR (name hidden)"_s});
}

} // namespace
} // namespace farbidder::test
