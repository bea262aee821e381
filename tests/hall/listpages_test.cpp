// The list pages over real loopback sockets on 127.0.9.x.
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "hallfixture.h"
#include "hall/listpages.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;

THallLot SoldLot(const QByteArray& number, const QByteArray& buyer, int price)
{
    // Built on test::Lot with start 2400 and minimum 800, so it keeps 30.0 kg and 3 boxes. It is
    // marked sold to `buyer` at `price`.
    THallLot lot = test::Lot(number, 2400, 800);
    lot.Outcome = TLotOutcome::Sold;
    lot.BuyerCode = buyer;
    lot.SoldPrice = price;
    return lot;
}

class ListPagesTest : public ::testing::Test {
protected:
    void Serve(const char* address)
    {
        address_ = QString::fromLatin1(address);
        // One clock holding two sold lots and one unsold lot, with fake timers and a tick source
        // fixed at the epoch. Every test passes its own address, so all of them can share port
        // 8080.
        clock_ = std::make_unique<TAuctionClock>(
            TClockSettings{},
            QList<THallLot>{SoldLot("101", "1001", 1000), SoldLot("102", "1002", 2000),
                            test::Lot("103", 2400, 800)},
            TFloorBidSource{}, timers_.Factory(), timers_.Factory(),
            [] { return std::chrono::steady_clock::time_point{}; });
        pages_ = std::make_unique<TListPages>(
            "/lists/list.asp", [this] { return QList<const TAuctionClock*>{clock_.get()}; });
        server_ = std::make_unique<THttpServer>(
            [this](const THttpRequest& request) { return pages_->Answer(request); },
            timers_.Factory());
        ASSERT_TRUE(server_->Listen(QHostAddress(address_), 8080));
    }

    // The whole answer to raw request bytes; the server closes after each answer.
    QByteArray Exchange(const QByteArray& request)
    {
        QTcpSocket socket;
        socket.connectToHost(address_, 8080);
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(request);
        QByteArray answer;
        // Reading goes on until the server closes the socket. The last readAll picks up bytes that
        // arrived with the close. Whatever came is returned even when the wait runs out.
        test::waitUntil([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        return answer + socket.readAll();
    }

    QString Page(const QByteArray& query)
    {
        const QByteArray answer =
            Exchange("GET /lists/list.asp?Auction=TAV" + query + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.left(60).constData();
        return QString::fromUtf8(answer.sliced(answer.indexOf("\r\n\r\n") + 4));
    }

    test::FakeTimers timers_;
    QString address_;
    std::unique_ptr<TAuctionClock> clock_;
    std::unique_ptr<TListPages> pages_;
    std::unique_ptr<THttpServer> server_;
};

TEST_F(ListPagesTest, TheCompleteCatalogueShowsEveryLotAndOnlyTheBuyersOwnPurchases)
{
    Serve("127.0.9.1");
    // Only BuyCode1 is given, so of the two sold lots just buyer 1001's purchase may show.
    const QString page = Page("&BuyCode1=1001&BuyCode2=&Language=FR&Type=B&To=SelectCrieeVente.asp"
                              "?url=CatalogueComplete.asp&title=Catalogue%20Complet");
    EXPECT_TRUE(page.contains(u"<h1>Catalogue Complet</h1>"_s));
    for (const QString& lot : {u"<td>101</td>"_s, u"<td>102</td>"_s, u"<td>103</td>"_s})
        EXPECT_TRUE(page.contains(lot)) << lot.toStdString();
    EXPECT_TRUE(page.contains(u"<td>vendu</td>"_s));
    EXPECT_TRUE(page.contains(u"<td>à venir</td>"_s));
    EXPECT_TRUE(page.contains(u"<td>1001</td>"_s));
    EXPECT_FALSE(page.contains(u"<td>1002</td>"_s));
}

TEST_F(ListPagesTest, TransactionsAndSummaryFollowTheBuyerAndTheLanguage)
{
    Serve("127.0.9.2");
    const QString transactions =
        Page("&BuyCode1=&BuyCode2=1002&Language=EN&Type=B&To=SelectCrieeVente.asp"
             "?url=PrintTransactionsPerBuyer.asp&title=Liste%20Transactions");
    EXPECT_TRUE(transactions.contains(u"<td>102</td>"_s));
    EXPECT_FALSE(transactions.contains(u"<td>101</td>"_s));
    EXPECT_TRUE(transactions.contains(u"<td>600.00</td>"_s)); // 20.00 a kg for 30 kg

    const QString summary =
        Page("&BuyCode1=1001&Language=EN&To=SelectCrieeVente.asp?url=RecapitulatifBuyer.asp"
             "&title=R%E9capitulatif%20des%20prix%20moyen");
    EXPECT_TRUE(summary.contains(u"<h1>Récapitulatif des prix moyen</h1>"_s));
    EXPECT_TRUE(summary.contains(u"Average price"_s));
    EXPECT_TRUE(summary.contains(u"<td>15.00</td>"_s)); // both lots weigh the same

    const QString etpq = Page("&To=SelectCrieeVente.asp?url=CataloguePerETPQ.asp");
    // Three lots of 3 boxes and 30.0 kg each give 9 boxes and 90,0 kg, with a decimal comma.
    EXPECT_TRUE(etpq.contains(u"<td>3</td><td>9</td><td>90,0</td><td>2</td>"_s));
    EXPECT_TRUE(Page("").contains(u"CatalogueComplete.asp"_s)); // the index
}

TEST_F(ListPagesTest, AnotherAuctionHasNoLots)
{
    Serve("127.0.9.3");
    QByteArray answer = Exchange("GET /lists/list.asp?Auction=XYZ&To=x?url=CatalogueComplete.asp "
                                 "HTTP/1.0\r\n\r\n");
    // Only the prefix is matched, so the check does not depend on how the accented rest is
    // encoded.
    EXPECT_TRUE(answer.contains("Pas de donn"));
}

TEST_F(ListPagesTest, BadRequestsAreRefusedAndTheServerGoesOn)
{
    Serve("127.0.9.4");
    struct Case {
        QByteArray request;
        const char* status;
    } cases[] = {
        {"POST /lists/list.asp HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "405"},
        {"GET /lists/other.asp HTTP/1.1\r\n\r\n", "404"},
        {"GET /lists/list.asp?To=x?url=Nope.asp HTTP/1.1\r\n\r\n", "404"},
        {"hello\r\n\r\n", "400"},
        {"GET lists HTTP/1.1\r\n\r\n", "400"},
        {"GET /lists/list.asp HTTP/1.1\r\nno colon here\r\n\r\n", "400"},
        {"GET /lists/list.asp HTTP/1.1\r\nX Y: 1\r\n\r\n", "400"},
        {"GET /lists/list.asp HTTP/1.1\r\nX-Trace2: 1\r\nX_Forwarded_By: proxy\r\n\r\n", "200"},
        {"GET /lists/list.asp HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", "400"},
        {"GET /lists/list.asp?" + QByteArray(3000, 'a') + " HTTP/1.1\r\n\r\n", "414"},
        {"GET /lists/list.asp HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", "431"},
        {QByteArray(20000, '\0'), "431"},
    };
    // Each case uses a new connection, and the final Page shows the server still answers after all
    // of them.
    for (const Case& c : cases) {
        const QByteArray answer = Exchange(c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + QByteArray(c.status)))
            << c.status << ": " << answer.left(40).constData();
    }
    EXPECT_TRUE(Page("&To=x?url=CatalogueComplete.asp").contains(u"<td>101</td>"_s));
}

TEST_F(ListPagesTest, ARequestNeverFinishedIsAnsweredWhenItsTimeRunsOut)
{
    Serve("127.0.9.5");
    QTcpSocket socket;
    socket.connectToHost(address_, 8080);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("GET /lists/list.asp HTTP/1.1\r\n");
    // Waits until the server has created a timer for the unfinished request. It then pumps briefly
    // and fires every timer, so the time limit runs out without real waiting and a 408 is
    // expected.
    ASSERT_TRUE(test::waitUntil([&] { return !timers_.All().empty(); }));
    test::pumpFor(std::chrono::milliseconds(50));
    for (auto* timer : timers_.All())
        timer->Fire();
    QByteArray answer;
    EXPECT_TRUE(test::waitUntil([&] {
        answer += socket.readAll();
        return answer.contains("408");
    }));
}

} // namespace
} // namespace farbidder::hall
