// An off-site buyer made of the client's own parts (clock protocol, encryption, clock engine,
// data-server module) against the whole hall simulator in-process, over loopback on 127.0.11.x:
// log-in, the clocks, following and buying, the wait at the minimum price, a clock change, the
// data server and a list page, and the log-out.
#include "common/eventloop.h"
#include "common/quickhall.h"
#include "hall/hall.h"
#include "protocol/gatewayroutes.h"
#include "testbuyer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::e2e {
namespace {

using namespace Qt::StringLiterals;
using hall::THallCentral;
using test::waitUntil;

constexpr auto kLotWait = std::chrono::milliseconds(15000);

class HallSession : public ::testing::Test {
protected:
    // Eight addresses per test from 127.0.11.1: central, two gateways, data server, list pages,
    // then the buyers.
    static QByteArray Address(int block, int n)
    {
        return "127.0.11." + QByteArray::number(block * 8 + n + 1);
    }

    void StartHall(int block)
    {
        ASSERT_TRUE(dir_.isValid());
        const QString catalogue = test::WriteQuickCatalogue(dir_.path());
        ASSERT_FALSE(catalogue.isEmpty());
        config_ = test::QuickHallConfig(
            [block](int n) { return QString::fromLatin1(Address(block, n)); }, catalogue);
        // Two floor buyers that never press: the hall reports them, the test buyer wins.
        config_.Floor.Count = 2;
        config_.Floor.Eagerness = 0.0;
        // Clock 2 starts again when its lots are done.
        config_.Gateways[1].Clock.Loop = true;
        hall_ = std::make_unique<hall::THall>(config_);
        hall_->Log().ToStandardOutput = qEnvironmentVariableIsSet("HALL_TEST_LOG");
        hall_->Log().OnLine = [this](const QString& line) { log_.append(line); };
        QString error;
        ASSERT_TRUE(hall_->Start(error)) << error.toStdString();
    }

    int Login(TestBuyer& buyer, const QByteArray& password)
    {
        return buyer.Login(config_.Central.NetworkId, config_.Central.Address.toLatin1(), password);
    }

    // The first event from `from` on that starts with `prefix` and holds `part`, waiting for it
    // to come; -1 when it does not.
    static qsizetype Await(const TestBuyer& buyer, qsizetype from, const QByteArray& prefix,
                           const QByteArray& part = {}, std::chrono::milliseconds wait = kLotWait)
    {
        qsizetype found = -1;
        waitUntil(
            [&] {
                for (qsizetype i = from; i < buyer.Events.size(); ++i) {
                    if (buyer.Events[i].startsWith(prefix) && buyer.Events[i].contains(part)) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            wait);
        return found;
    }

    // The lot number of a "start:" or "winner:" event.
    static QByteArray LotOf(const QByteArray& event)
    {
        return event.mid(event.indexOf(':') + 1).split('/').front();
    }

    // Waits for the next lot of the sale method to start, presses at the first step the buyer's
    // clock shows and holds the key until the lot goes. Returns the index of the lot's start and
    // sets `won` to that of its winner; -1 when either does not come.
    static qsizetype BuyNextLot(TestBuyer& buyer, qsizetype from, const QByteArray& method,
                                qsizetype& won)
    {
        won = -1;
        const qsizetype start = Await(buyer, from, "start:", '/' + method);
        if (start < 0 || !buyer.Events[start].endsWith('/' + method))
            return -1;
        const int steps = buyer.Steps;
        if (!waitUntil([&] { return buyer.Steps > steps; }))
            return -1;
        buyer.Press();
        won = Await(buyer, start, "winner:" + LotOf(buyer.Events[start]) + '/');
        buyer.Release();
        return start;
    }

    int MinimumPrice(int clock, const QByteArray& lot) const
    {
        for (const hall::THallLot& candidate : hall_->Clock(clock)->Lots()) {
            if (candidate.LotNumber == lot)
                return candidate.MinPrice;
        }
        return -1;
    }

    QTemporaryDir dir_;
    hall::THallConfig config_;
    std::unique_ptr<hall::THall> hall_;
    QStringList log_;
};

TEST_F(HallSession, LogInIsRefusedForAWrongPasswordAnUnknownBuyerAndASecondLine)
{
    StartHall(0);
    TestBuyer buyer("ACH1001", Address(0, 5));
    ASSERT_EQ(Login(buyer, "MAREE"), THallCentral::Accepted);
    EXPECT_TRUE(buyer.LoggedIn);

    const struct {
        const char* id;
        const char* password;
        int result;
    } refusals[] = {
        {"ACH1002", "MAREE", THallCentral::WrongPassword},
        {"NOBODY", "MAREE", THallCentral::UnknownBuyer},
    };
    for (const auto& refusal : refusals) {
        TestBuyer other(refusal.id, Address(0, 6));
        EXPECT_EQ(Login(other, refusal.password), refusal.result) << refusal.id;
        EXPECT_FALSE(other.LoggedIn) << refusal.id;
    }

    // The same buyer from a second client: it is told that he is logged in already, and the
    // first client stays logged in.
    {
        TestBuyer again("ACH1001", Address(0, 7));
        EXPECT_EQ(Login(again, "MAREE"), THallCentral::AlreadyLoggedIn);
        EXPECT_FALSE(again.LoggedIn);
    }
    EXPECT_TRUE(hall_->Central().IsLoggedIn("ACH1001"));
    EXPECT_FALSE(log_.filter(u"ACH1001 joined on a second line"_s).isEmpty());
    for (const QString& line : log_)
        EXPECT_FALSE(line.contains(u"MAREE"_s, Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(HallSession, ABuyerFollowsBothClocksBuysSeesAWithdrawalReadsTheListsAndLogsOut)
{
    StartHall(1);
    TestBuyer buyer("ACH1001", Address(1, 5));
    ASSERT_EQ(Login(buyer, "MAREE"), THallCentral::Accepted);

    // The information, settings and buyer data of both clocks; the first one is followed.
    ASSERT_TRUE(waitUntil([&] { return buyer.Clocks[1].Allowed && buyer.Clocks[2].Allowed; }));
    for (int clock : {1, 2}) {
        const hall::TGatewayConfig& gateway = config_.Gateways[clock - 1];
        const TestClockSlot& slot = buyer.Clocks[clock];
        EXPECT_TRUE(slot.Available) << clock;
        EXPECT_EQ(slot.AuctionName, gateway.AuctionName);
        EXPECT_EQ(slot.ClusterId, gateway.NetworkId);
        EXPECT_EQ(slot.GatewayAddress, gateway.Address.toLatin1());
        EXPECT_EQ(slot.DownSpeed, gateway.Clock.DownSpeedMs);
        EXPECT_EQ(slot.BuyerText, "1001#PECHEUR");
    }
    EXPECT_EQ(buyer.ActiveClock, 1);

    // The gateway of clock 1 over "GatewayCon", and the clock followed from the lot request on.
    const hall::TGatewayConfig& gateway1 = config_.Gateways[0];
    ASSERT_TRUE(waitUntil([&] { return hall_->Gateway(1)->Server().IsJoined("ACH1001"); }));
    const messaging::TQMXConnectionInfo* line =
        buyer.Component.Connections().ConnectionByName(protocol::kGatewayConnectionName);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->NetworkAddress, gateway1.Address.toLatin1());
    EXPECT_EQ(line->NetworkPort, protocol::kGatewayEnginePort);
    EXPECT_EQ(buyer.Engine.GatewayClusterID, gateway1.NetworkId);
    EXPECT_GE(Await(buyer, 0, "brackets:" + gateway1.Clock.Brackets), 0);
    EXPECT_GE(Await(buyer, 0, "lot:1"), 0);
    EXPECT_GE(Await(buyer, 0, "next:1"), 0);
    EXPECT_GE(Await(buyer, 0, "status:1"), 0);
    EXPECT_EQ(buyer.Engine.StepSizeFor(1050), 10); // the hall's brackets, not the status's step

    // One lot bought in each sale method by the buy key, at the engine's first step.
    qsizetype from = 0;
    QByteArrayList bought;
    for (const QByteArray method : {"D", "DM"}) {
        qsizetype won = -1;
        const qsizetype start = BuyNextLot(buyer, from, method, won);
        ASSERT_GE(won, 0) << method.constData() << ' ' << buyer.Events.join(' ').constData();
        const QByteArrayList winner = buyer.Events[won].split('/');
        ASSERT_EQ(winner.size(), 4);
        EXPECT_EQ(winner[1], "ACH1001");
        EXPECT_EQ(winner[2], "1001#PECHEUR"); // buy code and short name, as the screen reads it
        const QByteArray lot = LotOf(buyer.Events[won]);
        EXPECT_LT(winner[3].toInt(), 1100);
        EXPECT_GT(winner[3].toInt(), MinimumPrice(1, lot));
        bought.append(lot);
        const qsizetype transactions = Await(buyer, start, "transactions:" + lot + '#');
        ASSERT_GE(transactions, 0) << lot.constData();
        EXPECT_EQ(buyer.Events[transactions].split('|').front().split('#').value(8), "1001");
        EXPECT_GE(Await(buyer, start, "agreement:1/1001#PECHEUR/ACH1001/" + winner[3]), 0);
        from = won + 1;
    }

    // Without presses a lot the floor leaves alone waits at its minimum price with three dots
    // and is withdrawn.
    const qsizetype withdrawn = Await(buyer, from, "winner:", "/MINPRICE/");
    ASSERT_GE(withdrawn, 0);
    const QByteArray withdrawnLot = LotOf(buyer.Events[withdrawn]);
    EXPECT_TRUE(
        buyer.Events[withdrawn].endsWith('/' + QByteArray::number(MinimumPrice(1, withdrawnLot))));
    qsizetype started = withdrawn;
    while (started > 0 && !buyer.Events[started].startsWith("start:" + withdrawnLot + '/'))
        --started;
    QByteArrayList dots;
    for (qsizetype i = started; i < withdrawn; ++i) {
        if (buyer.Events[i].startsWith("dot:"))
            dots.append(buyer.Events[i]);
    }
    ASSERT_GE(dots.size(), 3)
        << buyer.Events.mid(started, withdrawn - started).join(' ').constData();
    EXPECT_EQ(dots.mid(0, 3), (QByteArrayList{"dot:1", "dot:2", "dot:3"}));
    QSet<QByteArray> lots;
    for (const QByteArray& event : buyer.Events) {
        if (event.startsWith("lot:"))
            lots.insert(event);
    }
    EXPECT_GE(lots.size(), 3);

    // A clock change: the gateway line goes to clock 2 and the buyer follows that clock.
    const qsizetype moved = buyer.Events.size();
    buyer.SelectClock(2);
    const hall::TGatewayConfig& gateway2 = config_.Gateways[1];
    ASSERT_TRUE(waitUntil([&] {
        return hall_->Gateway(2)->Server().IsJoined("ACH1001") &&
               !hall_->Gateway(1)->Server().IsJoined("ACH1001");
    }));
    EXPECT_EQ(hall_->Central().ClockOf("ACH1001"), 2);
    int gatewayLines = 0;
    for (const auto& connection : buyer.Component.Connections()) {
        if (connection->Name() == protocol::kGatewayConnectionName) {
            ++gatewayLines;
            EXPECT_EQ(connection->NetworkAddress, gateway2.Address.toLatin1());
        }
    }
    EXPECT_EQ(gatewayLines, 1);
    EXPECT_EQ(buyer.Engine.GatewayClusterID, gateway2.NetworkId);
    const qsizetype start2 = Await(buyer, moved, "start:2");
    ASSERT_GE(start2, 0);
    EXPECT_GE(Await(buyer, start2, "winner:" + LotOf(buyer.Events[start2]) + '/'), 0);

    // The data server named in the log-in response: the list address and the buyer's rights.
    EXPECT_EQ(buyer.DataServerHost, config_.DataServer.Address.toLatin1());
    EXPECT_EQ(buyer.DataServerPort, config_.DataServer.Port);
    ASSERT_TRUE(buyer.ConnectDataServer());
    EXPECT_EQ(buyer.Asta.ListBaseUrl(), config_.ListBaseUrl());
    QStringList rights;
    for (const QByteArray& buyerId : {buyer.Clocks[1].BuyerId, QByteArray("1003")}) {
        buyer.Asta.IsBuyerAllowed(QString::fromLatin1(buyerId), u"SOL"_s, 1, [&](bool allowed) {
            rights << QString::fromLatin1(buyerId) + (allowed ? u" may buy"_s : u" may not"_s);
        });
        ASSERT_TRUE(waitUntil([&] {
            return !rights.isEmpty() && rights.last().startsWith(QString::fromLatin1(buyerId));
        }));
    }
    EXPECT_EQ(rights, (QStringList{QString::fromLatin1(buyer.Clocks[1].BuyerId) + u" may buy"_s,
                                   u"1003 may not"_s})); // 1003 is not authorised

    // The buyer's transactions list, from the live auction.
    QNetworkAccessManager web;
    std::unique_ptr<QNetworkReply> reply(web.get(QNetworkRequest(
        QUrl(buyer.ListPageUrl(u"&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp"
                               u"&title=Liste%20Transactions"_s)))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_TRUE(reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(u"html"_s));
    const QByteArray page = reply->readAll();
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("<title>Liste Transactions</title>"));
    for (const QByteArray& lot : bought)
        EXPECT_TRUE(page.contains("<td>1001</td><td>1</td><td>" + lot + "</td>"))
            << page.constData();

    // The log-out reaches the central system.
    buyer.Logout();
    EXPECT_FALSE(buyer.LoggedIn);
    EXPECT_TRUE(waitUntil([&] { return !hall_->Central().IsLoggedIn("ACH1001"); }));
    EXPECT_EQ(log_.filter(u"ACH1001 logged out"_s).size(), 1) << log_.join(u'\n').toStdString();
}

} // namespace
} // namespace farbidder::e2e
