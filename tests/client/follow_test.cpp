// The clock controller logged in to the hall: the clocks it is told about, the gateway line of
// the clock it follows, the lots on its screen, buying with the buy key, the wait at the
// minimum price, the line check, and the other clock.
#include "common/eventloop.h"
#include "hallrig.h"
#include "protocol/gatewayroutes.h"

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using app::TdmKlok;

class FollowTest : public KlokHallTest {};

TEST_F(FollowTest, FollowsAClockFromItsGatewayAndBuysInBothSaleMethods)
{
    ASSERT_NO_FATAL_FAILURE(StartHall(3));
    ASSERT_EQ(LogIn(), hall::THallCentral::Accepted);
    app::TdmKlok& klok = rig_->klok;
    TRecordingKlokScherm& screen = rig_->screen;
    // This build's version, read from the program's own version items.
    EXPECT_EQ(klok.ApplicationVersion(), 1040300);

    // Both clocks are offered; the first is followed over "GatewayCon" to its gateway engine.
    ASSERT_TRUE(waitUntil([&] {
        return klok.Context().Clocks[1].Available && klok.Context().Clocks[2].Available &&
               hall_->Gateway(1)->Server().IsJoined("ACH1001");
    }));
    for (int clock : {1, 2}) {
        EXPECT_TRUE(rig_->host.Calls.contains(u"ShowClockInMenu(%1, %2)"_s.arg(clock).arg(
            QString::fromLatin1(Gateway(clock).AuctionName))));
        EXPECT_EQ(klok.Context().Clocks[clock].GatewayClusterId, Gateway(clock).NetworkId);
    }
    EXPECT_EQ(screen.ActiveClock, 1);
    EXPECT_EQ(hall_->Central().ClockOf("ACH1001"), 1);
    const messaging::TQMXConnectionInfo* line = GatewayLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ConnectionID, protocol::kGatewayConnectionId);
    EXPECT_EQ(line->NetworkAddress, Gateway(1).Address.toLatin1());
    EXPECT_EQ(line->NetworkPort, protocol::kGatewayEnginePort);
    EXPECT_EQ(klok.Engine().GatewayClusterID, Gateway(1).NetworkId);
    EXPECT_EQ(klok.Context().Clocks[1].Slot.BuyerId, "1001");

    // The lot without its two closing characters, the next lots, the steps of the local clock.
    const qsizetype lot = Await(0, u"ShowLotData(1, 0, Kesta#"_s);
    ASSERT_GE(lot, 0) << screen.Calls.join(u"\n"_s).toStdString();
    EXPECT_FALSE(screen.Calls[lot].endsWith(u"#0)"_s)) << screen.Calls[lot].toStdString();
    EXPECT_GE(Await(0, u"ShowLotData(1, -1, "_s, u"#Ar Mor#"_s), 0);
    const qsizetype started = Await(0, u"ClockStarted()"_s);
    ASSERT_GE(started, 0);
    ASSERT_TRUE(
        waitUntil([&] { return screen.CallsStartingWith(u"ShowPrice("_s, started).size() > 3; }));

    // One lot bought in each sale method with the buy key: in "D" the press is shown as none (the
    // key is taken once), in "DM" as held; the winner, the central system's agreement and the
    // transactions follow.
    BuyKeyboard keyboard;
    qsizetype from = 0;
    for (const QByteArray method : {"D", "DM"}) {
        const qsizetype start = AwaitStart(from, method);
        ASSERT_GE(start, 0) << method.constData();
        ASSERT_GE(Await(start + 1, u"ShowPrice("_s), 0);
        keyboard.Press();
        EXPECT_GE(Await(start, u"ShowPressStatus(%1, )"_s.arg(method == "DM" ? 1 : 0)), 0)
            << method.constData();
        const qsizetype won = Await(start, u"ShowBuyerAgreement(1001"_s, u", 1, ACH1001, "_s);
        ASSERT_GE(won, 0) << screen.Calls.mid(start).join(u'\n').toStdString();
        keyboard.Release();
        EXPECT_GE(Await(start, u"ShowTransactions("_s, u"#1001#"_s), 0);
        from = won + 1;
    }

    // Lots nobody buys wait at the minimum price with three dots and are withdrawn.
    const qsizetype dot1 = Await(from, u"ShowBallIndication(1)"_s);
    ASSERT_GE(dot1, 0);
    const qsizetype dot3 = Await(dot1, u"ShowBallIndication(3)"_s);
    ASSERT_GE(dot3, 0);
    EXPECT_GE(Await(dot1, u"ShowBallIndication(2)"_s), 0);
    EXPECT_LT(Await(dot1, u"ShowBallIndication(2)"_s), dot3);
    EXPECT_GE(Await(dot3, u"ShowBuyerAgreement(MINPRICE"_s), 0);

    // The line check goes to the gateway and is answered; the check-alive to the central system.
    rig_->Timer(TdmKlok::CheckAliveInterval)->Fire();
    EXPECT_TRUE(waitUntil([&] {
        return !rig_->Timer(TdmKlok::CheckAliveAnswerWait)->IsActive() &&
               klok.Context().RoundTripMs == 0;
    }));
    EXPECT_EQ(screen.Quality, 1);

    // The other clock: the gateway line moves with the buyer.
    const qsizetype moved = screen.Calls.size();
    klok.SelectClock(2);
    ASSERT_TRUE(waitUntil([&] {
        return hall_->Gateway(2)->Server().IsJoined("ACH1001") &&
               !hall_->Gateway(1)->Server().IsJoined("ACH1001");
    }));
    EXPECT_EQ(hall_->Central().ClockOf("ACH1001"), 2);
    ASSERT_NE(GatewayLine(), nullptr);
    EXPECT_EQ(GatewayLine()->NetworkAddress, Gateway(2).Address.toLatin1());
    EXPECT_EQ(klok.Engine().GatewayClusterID, Gateway(2).NetworkId);
    EXPECT_GE(Await(moved, u"ShowLotData(1, 0, Kesta#"_s, u"#20"_s), 0);
    EXPECT_GE(Await(moved, u"ClockStarted()"_s), 0);

    // Leaving at log-out: the local clock stops turning.
    klok.StopClockFollowing();
    EXPECT_FALSE(klok.ClockRunning());
    EXPECT_FALSE(klok.Engine().ClockRunning());
}

} // namespace
} // namespace farbidder::test
