// The faults the hall makes on demand, and what a peer sees of each over loopback on
// 127.0.21.x: silence on a line that stays open, a cut line, a refused connection, answers that
// come late by the time asked. Each fault is lifted again.
#include "common/eventloop.h"
#include "hallfixture.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;
using test::TestBuyer;
using test::waitUntil;

// Each test starts the hall with its own number and binds its buyers a few above it, for example
// Start(41) with Address(46). Tests therefore never share an address.
QByteArray Address(int n)
{
    return "127.0.21." + QByteArray::number(n);
}

class Faults : public test::HallTest {
protected:
    // Fake steps by default. Only the delay test needs real ones, as it measures wall-clock round
    // trips.
    void Start(int first, Steps steps = Steps::Fake)
    {
        StartHall(test::TestHallConfig(21, first), {}, steps);
    }
    void Ask(const QString& command, const QString& answer)
    {
        // Every fault command answers with the state it leaves, so the answer text is part of the
        // check.
        EXPECT_EQ(hall_->Execute(command), answer) << command.toStdString();
    }
    // Nothing starting with `what` comes within a while.
    static bool Silent(TestBuyer& buyer, const QByteArray& what)
    {
        // MillisecondsUntil gives a negative value when nothing matching arrives within 150 ms.
        return buyer.MillisecondsUntil(what, milliseconds(150)) < 0;
    }
};

TEST_F(Faults, TheCentralSystemLeavesCheckAlivesUnansweredOnAnOpenLine)
{
    Start(1);
    auto buyer = Following("ACH1001", Address(6), "MAREE");
    Ask(u"fault checkalive ach1001 on"_s, u"check-alives of ACH1001 unanswered"_s);
    buyer->component.SendCheckAlive(config_.Central.NetworkId, "ACH1001");
    // Connection 1 is the one to the central system. It stays open, and the gateway still answers
    // line checks, so the fault silences only check-alives.
    EXPECT_TRUE(Silent(*buyer, "CheckAliveAnswer"));
    EXPECT_TRUE(buyer->IsConnected(1));
    buyer->component.SendLineCheck(config_.Gateways[0].NetworkId, "ACH1001", "1001", 0);
    EXPECT_GE(buyer->MillisecondsUntil("LineCheckAnswer"), 0);

    Ask(u"fault checkalive all off"_s, u"check-alives of every buyer answered"_s);
    buyer->component.SendCheckAlive(config_.Central.NetworkId, "ACH1001");
    EXPECT_GE(buyer->MillisecondsUntil("CheckAliveAnswer:ACH1001"), 0);
}

TEST_F(Faults, TheCentralSystemLeavesAJoinUnanswered)
{
    Start(11);
    Ask(u"fault join ach1001 on"_s, u"joins of ACH1001 unanswered"_s);
    TestBuyer buyer("ACH1001", Address(16));
    // The join times out after 300 ms but the socket stays up. Another buyer's join is still
    // answered.
    EXPECT_FALSE(buyer.JoinCentral(config_, milliseconds(300)));
    EXPECT_TRUE(buyer.IsConnected(1));
    EXPECT_TRUE(Logged(u"join of ACH1001 left unanswered (fault)"_s));
    TestBuyer other("ACH1002", Address(17));
    EXPECT_TRUE(other.JoinCentral(config_));

    Ask(u"fault join ach1001 off"_s, u"joins of ACH1001 answered"_s);
    // The same connection is reused. A local address appears only once the join is answered.
    buyer.component.JoinRemoteHost(*buyer.component.Connections().ConnectionById(1),
                                   config_.Central.NetworkId);
    EXPECT_TRUE(waitUntil([&] { return !buyer.component.LocalAddress().isEmpty(); }));
}

TEST_F(Faults, TheCentralSystemAnswersALogInLateOrNever)
{
    Start(21);
    Ask(u"fault login ach1001 250"_s, u"log-ins of ACH1001 answered 250 ms late"_s);
    Ask(u"fault login ach1002 never"_s, u"log-ins of ACH1002 never answered"_s);
    TestBuyer late("ACH1001", Address(26));
    TestBuyer never("ACH1002", Address(27));
    ASSERT_TRUE(late.JoinCentral(config_));
    ASSERT_TRUE(never.JoinCentral(config_));
    late.Login(config_, "MAREE");
    never.Login(config_, "CRIEE");
    ASSERT_TRUE(waitUntil([&] { return Logged(u"log-in of ACH1001 answered 250 ms late"_s); }));
    test::pumpFor(milliseconds(100));
    EXPECT_TRUE(late.loginResults.isEmpty());

    // The late answer waits on a fake timer of 250 ms. The 100 ms of real pumping before this
    // could not release it, and shifting now_ before firing keeps the clock in step with it.
    test::FakeTimers::Timer* answer = timers_.WithInterval(milliseconds(250));
    ASSERT_NE(answer, nullptr);
    now_ += milliseconds(250);
    answer->Fire();
    EXPECT_TRUE(waitUntil([&] { return !late.loginResults.isEmpty(); }));
    EXPECT_EQ(late.loginResults, QList<int>{THallCentral::Accepted});
    test::pumpFor(milliseconds(100));
    EXPECT_TRUE(never.loginResults.isEmpty());

    // "off" is read as a delay of 0, hence the wording of the answer.
    Ask(u"fault login all off"_s, u"log-ins of every buyer answered 0 ms late"_s);
    never.Login(config_, "CRIEE");
    EXPECT_TRUE(waitUntil([&] { return !never.loginResults.isEmpty(); }));
}

// The line-quality light reads the round trip of a line check: it is the delay asked for.
TEST_F(Faults, ALineDelayedByTheTimeAskedKeepsTheOrderOfItsFrames)
{
    Start(31, Steps::Real);
    auto buyer = Following("ACH1001", Address(36), "MAREE");
    auto other = Following("ACH1002", Address(37), "CRIEE");
    const auto roundTrip = [&](TestBuyer& who) {
        who.component.SendLineCheck(config_.Gateways[0].NetworkId, who.id, "1", 0);
        return who.MillisecondsUntil("LineCheckAnswer");
    };
    // Without a fault the round trip sets a baseline under 20 ms. The ranges below allow 2 ms
    // early and 20 ms late around the delay asked for.
    EXPECT_LT(roundTrip(*buyer), 20);

    for (const int delay : {80, 250}) {
        Ask(u"fault delay ach1001 %1"_s.arg(delay),
            u"lines of ACH1001 %1 ms late, jitter 0 ms"_s.arg(delay));
        const qint64 measured = roundTrip(*buyer);
        EXPECT_GE(measured, delay - 2);
        EXPECT_LE(measured, delay + 20);
        buyer->component.SendCheckAlive(config_.Central.NetworkId, "ACH1001");
        EXPECT_GE(buyer->MillisecondsUntil("CheckAliveAnswer"), delay - 2);
        // The other buyer's line stays fast, so the delay holds for only the buyer named.
        EXPECT_LT(roundTrip(*other), 20);
    }

    // With jitter every frame comes within its range, and in the order it was sent.
    Ask(u"fault delay ach1001 100 30"_s, u"lines of ACH1001 100 ms late, jitter 30 ms"_s);
    // Jitter of 30 around 100 ms puts each frame between 70 and 130 ms after sending. The six
    // answers must still arrive in sending order.
    const qint64 sent = buyer->elapsed.elapsed();
    const qsizetype from = buyer->received.size();
    QByteArrayList expected;
    for (int check = 1; check <= 6; ++check) {
        buyer->component.SendLineCheck(config_.Gateways[0].NetworkId, "ACH1001", "1001", check);
        expected.append("LineCheckAnswer:" + QByteArray::number(check));
    }
    ASSERT_TRUE(waitUntil([&] { return buyer->received.size() == from + 6; }));
    EXPECT_EQ(buyer->received.mid(from), expected);
    for (qsizetype i = from; i < buyer->received.size(); ++i) {
        EXPECT_GE(buyer->receivedAt[i] - sent, 70 - 2);
        EXPECT_LE(buyer->receivedAt[i] - sent, 130 + 20);
    }

    // "all 0" lifts the delay for every buyer, including one set by name.
    Ask(u"fault delay all 0"_s, u"lines of every buyer 0 ms late, jitter 0 ms"_s);
    EXPECT_LT(roundTrip(*buyer), 20);
}

TEST_F(Faults, AGatewayCutsItsLinesAndTheBuyersMayComeBack)
{
    Start(41);
    auto buyer = Following("ACH1001", Address(46), "MAREE");
    Ask(u"fault gateway 1 drop"_s, u"gateway 1 cut its lines"_s);
    // Only connection 2, to the gateway, is cut. The central line stays open, and a fresh join is
    // accepted.
    EXPECT_TRUE(waitUntil([&] { return !buyer->IsConnected(2); }));
    EXPECT_TRUE(buyer->IsConnected(1));
    buyer->JoinGateway(config_.Gateways[0]);
    EXPECT_TRUE(waitUntil([&] { return hall_->Gateway(1)->Server().IsJoined("ACH1001"); }));
}

TEST_F(Faults, AGatewayRefusesConnectionsUntilTheFaultIsLifted)
{
    Start(51);
    auto buyer = Following("ACH1001", Address(56), "MAREE");
    Ask(u"fault gateway 1 refuse"_s, u"gateway 1 refuses connections"_s);
    EXPECT_TRUE(waitUntil([&] { return !buyer->IsConnected(2); }));
    QTcpSocket socket;
    // Port 8528 is where the gateway listens. The refusal must be immediate, not a timeout.
    socket.connectToHost(config_.Gateways[0].Address, 8528);
    EXPECT_FALSE(socket.waitForConnected(1000));
    EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_EQ(hall_->Execute(u"fault list"_s), u"gateway 1 refuses connections"_s);

    Ask(u"fault gateway 1 off"_s, u"gateway 1 works"_s);
    buyer->JoinGateway(config_.Gateways[0]);
    buyer->RequestLot(config_.Gateways[0]);
    const qsizetype from = buyer->received.size();
    // An "ODL" answer to the lot request shows the gateway serves again after the fault is lifted.
    EXPECT_TRUE(waitUntil([&] { return buyer->received.mid(from).contains("ODL"); }));
}

TEST_F(Faults, ASilentGatewayReadsAndSendsNothingOnItsOpenLines)
{
    Start(61);
    auto buyer = Following("ACH1001", Address(66), "MAREE");
    Ask(u"fault gateway 1 silent"_s, u"gateway 1 is silent"_s);
    buyer->component.SendLineCheck(config_.Gateways[0].NetworkId, "ACH1001", "1001", 0);
    buyer->RequestLot(config_.Gateways[0]);
    // Even the clock's start sends no status on the silent gateway. The line is held open, yet a
    // newcomer's join is never handled.
    Phase(); // the clock starts: no status goes out
    EXPECT_TRUE(Silent(*buyer, "LineCheckAnswer"));
    EXPECT_TRUE(Silent(*buyer, "OD"));
    EXPECT_TRUE(buyer->IsConnected(2));
    TestBuyer newcomer("ACH1002", Address(67));
    newcomer.JoinGateway(config_.Gateways[0]);
    test::pumpFor(milliseconds(100));
    EXPECT_FALSE(hall_->Gateway(1)->Server().IsJoined("ACH1002"));

    Ask(u"fault gateway 1 off"_s, u"gateway 1 works"_s);
    buyer->component.SendLineCheck(config_.Gateways[0].NetworkId, "ACH1001", "1001", 0);
    EXPECT_GE(buyer->MillisecondsUntil("LineCheckAnswer"), 0);
}

TEST_F(Faults, FaultsSetByTheConfigurationAreInForceFromTheStartAndClearedAtOnce)
{
    THallConfig config = test::TestHallConfig(21, 71);
    // Commands in the configuration run at start. "fault list" shows them one per line, in the
    // order given, with the buyer written in capitals.
    config.Commands = {u"fault checkalive ACH1001 on"_s, u"fault delay all 300 10"_s};
    StartHall(config);
    EXPECT_EQ(hall_->Execute(u"fault list"_s),
              u"check-alives of ACH1001 unanswered\nlines of ALL 300 ms late, jitter 10 ms"_s);
    // "fault clear" lifts every fault in one command, and the check-alive then gets its answer
    // again.
    Ask(u"fault clear"_s, u"every fault lifted"_s);
    EXPECT_EQ(hall_->Execute(u"fault list"_s), u"no faults"_s);
    auto buyer = LoggedIn("ACH1001", Address(76), "MAREE");
    buyer->component.SendCheckAlive(config_.Central.NetworkId, "ACH1001");
    EXPECT_GE(buyer->MillisecondsUntil("CheckAliveAnswer"), 0);
}

} // namespace
} // namespace farbidder::hall
