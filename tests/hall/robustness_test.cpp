// A whole hall in-process on 127.0.10.x with buyers that speak the clock protocol the way the
// client does (encrypted frames, TCP lines to the central system and a gateway), and peers that
// do not.
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "hallfixture.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;
using test::TestBuyer;
using test::waitUntil;

class HallTest : public test::HallTest {
protected:
    void StartHall(int first) { test::HallTest::StartHall(test::TestHallConfig(first)); }
};

TEST_F(HallTest, LogInGivesTheClocksAndRefusesWhatTheTableRefuses)
{
    StartHall(1);
    auto buyer = LoggedIn("ACH1001", "127.0.10.21", "maree");
    EXPECT_EQ(buyer->loginResults, QList<int>{THallCentral::Accepted});
    EXPECT_TRUE(waitUntil([&] {
        return buyer->received.contains("ClockInfoUnicast:1") &&
               buyer->received.contains("ClockBuyerData:ACH1001/2/1001/T");
    }));
    buyer->Login(config_, "MAREE"); // once more on the same line
    EXPECT_TRUE(waitUntil([&] { return buyer->loginResults.size() == 2; }));
    EXPECT_EQ(buyer->loginResults.back(), THallCentral::AlreadyLoggedIn);

    struct Case {
        const char* id;
        const char* address;
        const char* password;
        int result;
    } cases[] = {
        {"ACH1002", "127.0.10.23", "WRONG", THallCentral::WrongPassword},
        {"NOBODY", "127.0.10.24", "MAREE", THallCentral::UnknownBuyer},
        {"ACH1003", "127.0.10.22", "MAREE", THallCentral::WrongPassword},
    };
    for (const Case& c : cases) {
        auto refused = LoggedIn(c.id, c.address, c.password);
        EXPECT_EQ(refused->loginResults, QList<int>{c.result}) << c.id;
    }
    for (const QString& line : log_)
        EXPECT_FALSE(line.contains(u"MAREE"_s, Qt::CaseInsensitive)) << line.toStdString();
}

// Tried twice, a second client under a logged-in id lost one of the two: its line was cut after
// the join and its log-in never answered, or the first line was closed and its check-alive went
// unanswered. The second is told that the buyer is logged in; the first stays served.
TEST_F(HallTest, ASecondClientUnderALoggedInIdIsToldSoAndTheFirstStaysServed)
{
    StartHall(31);
    auto first = LoggedIn("ACH1001", "127.0.10.36", "MAREE");
    TestBuyer second("ACH1001", "127.0.10.37");
    ASSERT_TRUE(second.JoinCentral(config_));
    second.Login(config_, "MAREE");
    ASSERT_TRUE(waitUntil([&] { return !second.loginResults.isEmpty(); }));
    EXPECT_EQ(second.loginResults, QList<int>{THallCentral::AlreadyLoggedIn});
    EXPECT_EQ(first->loginResults, QList<int>{THallCentral::Accepted});
    EXPECT_TRUE(first->IsConnected(1));

    // Each line is answered on itself; the second cannot log the first out.
    second.component.SendFarbidderLogout(config_.Central.NetworkId, "ACH1001", true, 0);
    for (TestBuyer* line : {first.get(), &second})
        line->component.SendCheckAlive(config_.Central.NetworkId, "ACH1001");
    EXPECT_TRUE(waitUntil([&] { return first->received.contains("CheckAliveAnswer:ACH1001"); }));
    EXPECT_TRUE(waitUntil([&] { return second.received.contains("LogOffFarbidder:ACH1001"); }));
    EXPECT_FALSE(first->received.contains("LogOffFarbidder:ACH1001"));
    EXPECT_FALSE(second.received.contains("CheckAliveAnswer:ACH1001"));
    EXPECT_TRUE(hall_->Central().IsLoggedIn("ACH1001"));

    // What the hall has to say to the buyer goes to the line he is logged in on.
    EXPECT_EQ(hall_->Execute(u"outofsync ach1001"_s), u"sent to 1 buyer(s)"_s);
    EXPECT_TRUE(waitUntil([&] { return first->received.contains("OutOfSync"); }));
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(second.received.contains("OutOfSync"));

    // Once the first client is gone, the second may log in and follow a clock.
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return !hall_->Central().Server().IsJoined("ACH1001"); }));
    timers_.All()[0]->Fire(); // the sweep logs him out
    second.Login(config_, "MAREE");
    ASSERT_TRUE(waitUntil([&] { return second.loginResults.size() == 2; }));
    EXPECT_EQ(second.loginResults.back(), THallCentral::Accepted);
    EXPECT_TRUE(hall_->Central().IsLoggedIn("ACH1001"));
    second.JoinGateway(config_.Gateways[0]);
    second.RequestLot(config_.Gateways[0]);
    EXPECT_TRUE(waitUntil([&] { return second.received.contains("ODL"); }));
}

// After his line dropped and he was logged out, a new line under his id still had check-alive and
// line-check answers while the gateway refused his lot requests: the client would show a good
// line and a frozen clock for ever.
TEST_F(HallTest, ALineNotLoggedInIsToldSoAndItsLineChecksGoUnanswered)
{
    test::HallTest::StartHall(test::TestHallConfig(20, 81));
    {
        auto buyer = LoggedIn("ACH1002", "127.0.20.86", "CRIEE");
        ASSERT_EQ(buyer->loginResults, QList<int>{THallCentral::Accepted});
    }
    ASSERT_TRUE(waitUntil([&] { return !hall_->Central().Server().IsJoined("ACH1002"); }));
    timers_.All()[0]->Fire(); // the sweep logs him out
    ASSERT_FALSE(hall_->Central().IsLoggedIn("ACH1002"));

    TestBuyer again("ACH1002", "127.0.20.87");
    ASSERT_TRUE(again.JoinCentral(config_));
    again.JoinGateway(config_.Gateways[0]);
    ASSERT_TRUE(waitUntil([&] { return hall_->Gateway(1)->Server().IsJoined("ACH1002"); }));
    again.component.SendCheckAlive(config_.Central.NetworkId, "ACH1002");
    again.component.SendLineCheck(config_.Gateways[0].NetworkId, "ACH1002", "1002", 20);
    EXPECT_TRUE(waitUntil([&] { return again.received.contains("LogOffFarbidder:ACH1002"); }));
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(again.received.contains("CheckAliveAnswer:ACH1002"));
    EXPECT_FALSE(again.received.contains("LineCheckAnswer:20"));
}

TEST_F(HallTest, ABuyerWhoseLineDropsIsLoggedOutAndMayComeBack)
{
    StartHall(6);
    support::ITimer* sweep = timers_.WithInterval(std::chrono::milliseconds(1000));
    ASSERT_NE(sweep, nullptr);
    {
        auto buyer = LoggedIn("ACH1002", "127.0.10.25", "CRIEE");
        ASSERT_EQ(buyer->loginResults.front(), THallCentral::Accepted);
    }
    ASSERT_TRUE(waitUntil([&] { return !hall_->Central().Server().IsJoined("ACH1002"); }));
    static_cast<test::FakeTimers::Timer*>(sweep)->Fire();
    EXPECT_FALSE(hall_->Central().IsLoggedIn("ACH1002"));
    auto again = LoggedIn("ACH1002", "127.0.10.26", "CRIEE");
    EXPECT_EQ(again->loginResults.front(), THallCentral::Accepted);
}

TEST_F(HallTest, TheGatewayAnswersALotRequestAndALineCheck)
{
    StartHall(11);
    auto buyer = LoggedIn("ACH1001", "127.0.10.27", "MAREE");
    buyer->JoinGateway(config_.Gateways[0]);
    buyer->RequestLot(config_.Gateways[0]);
    ASSERT_TRUE(waitUntil([&] { return buyer->received.contains("ODS"); }));
    const qsizetype first = buyer->received.indexOf("ODBS");
    ASSERT_GE(first, 0);
    EXPECT_EQ(buyer->received.mid(first, 5), (QByteArrayList{"ODBS", "ODL", "ODN", "ODF", "ODS"}));

    buyer->component.SendLineCheck(config_.Gateways[0].NetworkId, "ACH1001", "1001", 12);
    EXPECT_TRUE(waitUntil([&] { return buyer->received.contains("LineCheckAnswer:12"); }));

    EXPECT_EQ(hall_->Execute(u"outofsync ach1001"_s), u"sent to 1 buyer(s)"_s);
    EXPECT_EQ(hall_->Execute(u"gotozero all -1"_s), u"sent to 1 buyer(s)"_s);
    hall_->Execute(u"allow ach1001 1 0"_s);
    EXPECT_TRUE(waitUntil([&] {
        return buyer->received.contains("OutOfSync") &&
               buyer->received.contains("GotoClockZero:-1") &&
               buyer->received.contains("ClockBuyerData:ACH1001/1/1001/F");
    }));
    EXPECT_FALSE(hall_->Central().MayBuy("ACH1001", 1));

    EXPECT_EQ(hall_->Execute(u"close 1"_s), u"clock 1 closed"_s);
    EXPECT_TRUE(waitUntil([&] {
        return buyer->received.contains("AuctionClosed:1") && buyer->received.contains("OGM");
    }));
    hall_->Execute(u"drop ach1001"_s);
    EXPECT_TRUE(waitUntil([&] {
        return !hall_->Central().Server().IsJoined("ACH1001") &&
               !hall_->Gateway(1)->Server().IsJoined("ACH1001");
    }));
}

TEST_F(HallTest, GarbageBrokenFramesAndFloodsLeaveTheOtherBuyersServed)
{
    StartHall(16);
    support::TQmxEncryption cipher;
    QList<QTcpSocket*> bad;
    for (const QString& server : {config_.Central.Address, config_.Gateways[0].Address}) {
        const quint16 port = server == config_.Central.Address ? 8527 : 8528;
        for (int i = 0; i < 4; ++i) {
            auto* socket = new QTcpSocket;
            socket->bind(QHostAddress(u"127.0.10.30"_s));
            socket->connectToHost(server, port);
            ASSERT_TRUE(socket->waitForConnected(2000));
            bad.append(socket);
        }
        bad[bad.size() - 4]->write("\x01\x02\xff junk \x03\r\x01LI;;\x03\x10\r");
        bad[bad.size() - 3]->write(cipher.Encrypt("\x01LI\x02T;ACH1001;1;MAREE;F;F;T;x;").left(10));
        bad[bad.size() - 2]->write(QByteArray(1024 * 1024, 'x'));
        bad[bad.size() - 1]->write(cipher.Encrypt("no frame at all") + "\r" +
                                   cipher.Encrypt(QByteArray(300, '\x03')) + "\r");
    }
    for (QTcpSocket* socket : bad)
        socket->flush();
    test::pumpFor(std::chrono::milliseconds(200));
    bad[1]->abort(); // gone in the middle of a frame
    bad[5]->abort();

    auto buyer = LoggedIn("ACH1001", "127.0.10.28", "MAREE");
    EXPECT_EQ(buyer->loginResults, QList<int>{THallCentral::Accepted});
    buyer->component.SendCheckAlive(config_.Central.NetworkId, "ACH1001");
    EXPECT_TRUE(waitUntil([&] { return buyer->received.contains("CheckAliveAnswer:ACH1001"); }));
    buyer->JoinGateway(config_.Gateways[0]);
    buyer->RequestLot(config_.Gateways[0]);
    EXPECT_TRUE(waitUntil([&] { return buyer->received.contains("ODS"); }));
    qDeleteAll(bad);
}

} // namespace
} // namespace farbidder::hall
