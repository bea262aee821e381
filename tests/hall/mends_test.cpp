// What the hall got wrong as a counterpart of the client, each shown over loopback on
// 127.0.20.x with the case that showed it: the winner, the buyer texts, the lot text, the log
// of admin commands and the order of what a log-in brings.
#include "common/eventloop.h"
#include "engine/partaccess.h"
#include "hallfixture.h"

#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;
using test::TestBuyer;
using test::waitUntil;

constexpr char kDmLot[] =
    "Kesta#1#DM#1#12#Ar Mor##800#1100#Sole#2##Entier#30.0#3#SOL#1##E#######\n";

THallConfig OneClock(int first)
{
    THallConfig config = test::TestHallConfig(20, first);
    config.Gateways.removeLast();
    return config;
}

QByteArray Address(int n)
{
    return "127.0.20." + QByteArray::number(n);
}

class Mends : public test::HallTest {};

// A buyer blocked for the lot, refused by his buyer data or logged out in the middle of a "DM"
// lot kept his press, as his later reports were refused before they reached the clock, and
// bought the lot where the last other holder let go. He drops out at once: the other holder
// buys at the price of that moment.
TEST_F(Mends, ABuyerWhoMayNoLongerBuyDropsOutOfTheUpwardRunAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(TestBuyer&)> act;
    } cases[] = {
        {"blocked for the lot", [this](TestBuyer&) { hall_->Execute(u"block 1 ach1001 3"_s); }},
        {"refused by his buyer data",
         [this](TestBuyer&) { hall_->Execute(u"allow ach1001 1 0"_s); }},
        {"logged out",
         [this](TestBuyer& buyer) {
             buyer.component.SendFarbidderLogout(config_.Central.NetworkId, "ACH1001", true, 1);
         }},
        {"logged out when his line dropped",
         [this](TestBuyer&) {
             hall_->Execute(u"drop ach1001"_s);
             waitUntil([&] { return !hall_->Central().Server().IsJoined("ACH1001"); });
             timers_.All()[0]->Fire(); // the central system's sweep
         }},
    };
    int first = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hall_.reset();
        log_.clear();
        StartHall(OneClock(first), kDmLot);
        auto holder = Following("ACH1001", Address(first + 5), "MAREE");
        auto other = Following("ACH1002", Address(first + 6), "CRIEE");
        first += 10;
        QByteArrayList winners;
        other->OnGroupMessage = [&](const QByteArray& trigger, auto& parts) {
            if (trigger == "ODW")
                winners.append(engine::parts::Text(parts, "Buyer"));
            else if (trigger == "ODS" && !engine::parts::Text(parts, "BuyerNo").isEmpty())
                winners.append(engine::parts::Text(parts, "BuyerNo"));
        };

        Phase();
        Step(4);
        const QByteArray step = hall_->Clock(1)->State().MsgIdentification;
        holder->Confirm(config_.Gateways[0], 1, true, 40, step);
        other->Confirm(config_.Gateways[0], 1, true, 90, step);
        ASSERT_TRUE(waitUntil([&] { return Logged(u"press of 1002"_s); }));
        Phase(); // the press window closes with both holding: the clock runs up
        ASSERT_EQ(hall_->Clock(1)->State().Direction, engine::TSpinDirection::sdUp);
        Step(3);
        const int price = hall_->Clock(1)->State().Price;

        c.act(*holder);
        const THallLot& lot = hall_->Clock(1)->Lots().front();
        ASSERT_TRUE(waitUntil([&] { return lot.Outcome == TLotOutcome::Sold; }));
        EXPECT_EQ(lot.BuyerCluster, "ACH1002");
        EXPECT_EQ(lot.SoldPrice, price);
        // The buyer texts name the buyer as the screens read him: buy code and short name.
        ASSERT_TRUE(waitUntil([&] { return winners.size() == 2; }));
        EXPECT_EQ(winners, (QByteArrayList{"1002#MAREYEUR", "1002#MAREYEUR"}));
        EXPECT_TRUE(waitUntil([&] {
            return other->received.contains("BuyerAgreement:1/1002#MAREYEUR/ACH1002/" +
                                            QByteArray::number(price));
        }));
    }
}

// Fields 1 and 2 carried the clock and the sale method, where a slave clock reads the auction
// code and the sale code.
TEST_F(Mends, TheLotTextCarriesTheAuctionCodeAndTheSaleCode)
{
    THallConfig config = OneClock(51);
    config.Gateways[0].SaleCode = "SOIR";
    StartHall(config, kDmLot);
    QByteArray lotText;
    auto buyer = LoggedIn("ACH1001", Address(56), "MAREE");
    buyer->OnGroupMessage = [&](const QByteArray& trigger, auto& parts) {
        if (trigger == "ODL")
            lotText = engine::parts::Text(parts, "LotData");
    };
    buyer->JoinGateway(config_.Gateways[0]);
    buyer->RequestLot(config_.Gateways[0]);
    ASSERT_TRUE(waitUntil([&] { return !lotText.isEmpty(); }));
    EXPECT_TRUE(lotText.endsWith("#0"));
    const QByteArrayList fields = lotText.chopped(2).split('#');
    ASSERT_EQ(fields.size(), 26);
    EXPECT_EQ(fields.mid(0, 5), (QByteArrayList{"Kesta", "TAV", "SOIR", "1", "12"}));
    EXPECT_EQ(fields[9], "Sole");
}

// The buyer data came after the clock information: a client that follows the clock of the first
// clock information sent its presses without its buyer id.
TEST_F(Mends, ALogInBringsTheBuyerDataBeforeTheClockInformation)
{
    StartHall(OneClock(61));
    auto buyer = LoggedIn("ACH1001", Address(66), "MAREE");
    ASSERT_TRUE(waitUntil(
        [&] { return buyer->received.contains("ClockSettingsUnicast:1/20/30/150/300/600"); }));
    const qsizetype data = buyer->received.indexOf("ClockBuyerData:ACH1001/1/1001/T");
    ASSERT_GE(data, 0);
    EXPECT_LT(data, buyer->received.indexOf("ClockInfoUnicast:1"));
}

// Only the commands that sent something reached the event log.
TEST_F(Mends, EveryAdminCommandReachesTheEventLog)
{
    StartHall(test::TestHallConfig(20, 71));
    for (const char* command : {"help", "status", "close 2", "fault list", "explode"})
        hall_->Execute(QString::fromLatin1(command));
    EXPECT_TRUE(Logged(u"admin: help"_s));
    EXPECT_TRUE(Logged(u"admin: status"_s));
    EXPECT_TRUE(Logged(u"admin: close 2 -> clock 2 closed"_s));
    EXPECT_TRUE(Logged(u"admin: fault list"_s));
    EXPECT_TRUE(Logged(u"admin: explode -> unknown command 'explode'"_s));
}

} // namespace
} // namespace farbidder::hall
