// The admin commands over TCP, as a test process drives the hall while a client runs, on
// 127.0.23.x.
#include "common/eventloop.h"
#include "hallfixture.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;
using test::waitUntil;

// Each test passes its own `first` to Start, so the hall and admin addresses of one test never
// meet another's on 127.0.23.x.
class AdminInterface : public test::HallTest {
protected:
    void Start(int first)
    {
        THallConfig config = test::TestHallConfig(23, first);
        config.Admin.Address = u"127.0.23.%1"_s.arg(first + 5);
        config.Admin.Port = 8529;
        StartHall(config);
        socket_.connectToHost(config_.Admin.Address, 8529);
        ASSERT_TRUE(socket_.waitForConnected(2000));
    }
    // The lines that come back for what is written.
    QByteArrayList Exchange(const QByteArray& bytes, qsizetype lines)
    {
        // Reads are gathered until at least `lines` newlines have arrived; trimming drops the last
        // newline, so the split gives exactly the lines answered.
        socket_.write(bytes);
        QByteArray answer;
        waitUntil([&] {
            answer += socket_.readAll();
            return answer.count('\n') >= lines;
        });
        return answer.trimmed().split('\n');
    }

    QTcpSocket socket_;
};

TEST_F(AdminInterface, EachCommandIsAnsweredWithOneLine)
{
    Start(1);
    // Five lines go out but four answers are awaited: the blank line gets none, and the "\r\n"
    // ending still yields a plain answer.
    const QByteArrayList answers =
        Exchange("status\nfault delay ach1001 80\r\n\nexplode\nclose 2\n", 4);
    ASSERT_EQ(answers.size(), 4);
    EXPECT_TRUE(answers[0].startsWith("clock 1: lot ")) << answers[0].constData();
    EXPECT_TRUE(answers[0].contains(" | clock 2: lot ")) << answers[0].constData();
    // The buyer written as "ach1001" comes back as "ACH1001".
    EXPECT_EQ(answers[1], "lines of ACH1001 80 ms late, jitter 0 ms");
    EXPECT_EQ(answers[2], "unknown command 'explode' (help lists them)");
    EXPECT_EQ(answers[3], "clock 2 closed");
    EXPECT_EQ(hall_->Faults().LineDelay.Of("ACH1001").Ms, 80);
    EXPECT_TRUE(hall_->Clock(2)->IsClosed());
    EXPECT_TRUE(Logged(u"admin: fault delay ach1001 80 -> lines of ACH1001 80 ms late"_s));
}

TEST_F(AdminInterface, AnOverlongLineIsRefusedAndTheConnectionClosed)
{
    Start(11);
    // Only one answer is awaited because the line of 5000 bytes closes the connection, so the
    // "status" after it is never answered.
    const QByteArrayList answers = Exchange(QByteArray(5000, 'x') + "\nstatus\n", 1);
    EXPECT_EQ(answers, QByteArrayList{"line longer than 4096 bytes"});
    EXPECT_TRUE(waitUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }));
    // A fresh connection is still accepted and answered after the refusal.
    QTcpSocket again;
    again.connectToHost(config_.Admin.Address, 8529);
    ASSERT_TRUE(again.waitForConnected(2000));
    again.write("fault list\n");
    EXPECT_TRUE(waitUntil([&] { return again.canReadLine(); }));
    EXPECT_EQ(again.readLine(), "no faults\n");
}

// A web page the buyer opens can make his browser post to a loopback port: the lines of its
// request must never run as commands.
TEST_F(AdminInterface, AnHttpRequestIsRefusedAndNothingOfItRuns)
{
    Start(21);
    // The body holds "close 2" and "quit" after the headers; the checks below prove that neither
    // ran.
    const QByteArrayList answers = Exchange("POST /admin HTTP/1.1\r\nHost: 127.0.23.26:8529\r\n"
                                            "Content-Type: text/plain\r\n\r\nclose 2\nquit\n",
                                            1);
    EXPECT_EQ(answers, QByteArrayList{"an HTTP request is no admin command"});
    EXPECT_TRUE(waitUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(hall_->Clock(2)->IsClosed());
    EXPECT_FALSE(Logged(u"admin: close 2"_s));
}

} // namespace
} // namespace farbidder::hall
