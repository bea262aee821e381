// A slave clock against the whole hall: it logs in by itself, follows its clock, repeats it to
// the hall's display over multicast, and feeds the hall buyers' desk into the clock.
#include "common/eventloop.h"
#include "common/quickhall.h"
#include "slaverig.h"

#include <QFile>
#include <QTcpSocket>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

// Whether `events` holds an event starting with each of `expected`, in that order.
QString MissingInOrder(const QStringList& events, const QStringList& expected)
{
    qsizetype at = 0;
    for (const QString& next : expected) {
        while (at < events.size() && !events[at].startsWith(next))
            ++at;
        if (at == events.size())
            return next;
        ++at;
    }
    return {};
}

TEST_F(SlaveHallTest, AnyOtherAuctionCodeFollowsClock1AndRelaysEveryEventTo2201C1InOrder)
{
    StartHall(0);
    SKIP_WITHOUT_LOOPBACK_MULTICAST(Groups(0).Clock1);
    ASSERT_TRUE(StartSlave(u"XY"_s));
    EXPECT_EQ(slave_->screen.GetActiveClock(), 1);

    // A lot from its start (the one on the clock at the log-in is seen from the middle): nobody
    // on the floor, so it runs down and is withdrawn after three dots at its minimum price.
    const QString withdrawal = u"display 2201C1: buyer info: clock 1, MINPRICE"_s;
    const qsizetype first = AwaitLog(withdrawal);
    ASSERT_GE(first, 0);
    const qsizetype shown = AwaitLog(u"display 2201C1: auction: "_s, first);
    ASSERT_GE(shown, 0);
    const qsizetype withdrawn = AwaitLog(withdrawal, shown);
    ASSERT_GE(withdrawn, 0);
    ASSERT_GE(AwaitLog(u"display 2201C1: price: "_s, withdrawn), 0);
    hall_->Execute(u"clockmessage 1 ACH1001 1 Pause de midi"_s);
    ASSERT_GE(AwaitLog(u"display 2201C1: clock message: clock 1, type 0, id 1, Pause de midi"_s,
                       withdrawn),
              0);

    const QStringList events = DisplayEvents(1, shown);
    const hall::THallLot* lot = nullptr;
    for (const hall::THallLot& candidate : hall_->Clock(1)->Lots()) {
        if (events[1].contains(u"clock 1, "_s + QString::fromLatin1(candidate.LotNumber) + u'#'))
            lot = &candidate;
    }
    ASSERT_NE(lot, nullptr) << events.join(u'\n').toStdString();
    const QString minimum = u"%1.00"_s.arg(lot->MinPrice / 100);
    const QStringList expected{
        u"auction: clock 1, Kesta, code TAV, sale MATIN 1"_s,
        u"current lot: clock 1, "_s + QString::fromLatin1(lot->Fields.mid(4).join('#')),
        u"next lots: clock 1, "_s,
        u"clock message: clock 1, type 0, id 2, "_s, // the lot's specification and weight
        u"buyer info: clock 1, no buyer (name hidden)"_s,
        u"price: clock 1, "_s,
        u"dots: clock 1, 1"_s,
        u"dots: clock 1, 2"_s,
        u"dots: clock 1, 3"_s,
        u"buyer info: clock 1, MINPRICE "_s,
        u"price: clock 1, "_s + minimum,
        u"clock message: clock 1, type 0, id 1, Pause de midi"_s,
    };
    EXPECT_EQ(MissingInOrder(events, expected), QString()) << events.join(u'\n').toStdString();
    EXPECT_TRUE(DisplayEvents(2).isEmpty()) << "the hall's own clock 2 gets nothing";
}

TEST_F(SlaveHallTest, TheHallsOwnClockIsOnlyDisplayed)
{
    struct Case {
        QString auctionCode;
        int followed;
    };
    // "ZQ": clock 1 is the hall's own; "DI": clock 2 is followed, and is the hall's own.
    for (const Case& c : {Case{u"ZQ"_s, 1}, Case{u"DI"_s, 2}}) {
        SCOPED_TRACE(c.auctionCode.toStdString());
        StartHall(c.followed);
        SKIP_WITHOUT_LOOPBACK_MULTICAST(Groups(c.followed).Clock1);
        ASSERT_TRUE(StartSlave(c.auctionCode));
        EXPECT_EQ(slave_->screen.GetActiveClock(), c.followed);
        const QString lot = u"clock %1: lot "_s.arg(c.followed);
        ASSERT_GE(AwaitLog(lot, AwaitLog(lot) + 1), 0) << "a whole lot went by";
        EXPECT_GT(slave_->screen.Calls.filter(u"ShowLotData(1, 0, "_s).size(), 0);
        EXPECT_TRUE(DisplayEvents(1).isEmpty()) << DisplayEvents(1).join(u'\n').toStdString();
        EXPECT_TRUE(DisplayEvents(2).isEmpty()) << DisplayEvents(2).join(u'\n').toStdString();
        slave_.reset();
        hall_.reset();
        log_.clear();
    }
}

TEST_F(SlaveHallTest, PressesOnTheHallBuyersDeskReachTheGatewayAsAHallPressWithItsCount)
{
    StartHall(3);
    SKIP_WITHOUT_LOOPBACK_MULTICAST(Groups(3).Clock1);
    ASSERT_TRUE(StartSlave(u"XY"_s));
    // The clock's information again: a slave keeps the gateway line it has.
    ASSERT_GE(AwaitLog(u"gateway 1: ACH1001 joined"_s), 0);
    hall_->Execute(u"clockinfo 1 ACH1001"_s);
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(log_.filter(u"gateway 1: ACH1001 joined"_s).size(), 1);
    EXPECT_EQ(hall_->Execute(u"desk press 3"_s), u"no board is attached to the desk"_s);
    devices::TSimulatedBoard& board = *slave_->board;
    hall_->Desk().Attach(
        [&board](int button, bool down) { down ? board.Press(button) : board.Release(button); });

    engine::TOmhoogDraaiEngine& engine = slave_->klok.Engine();
    ASSERT_TRUE(waitUntil([&] { return engine.Params.Mode == engine::TKlokStatus::ksRunning; },
                          std::chrono::milliseconds(15000)));
    const qsizetype from = log_.size();
    EXPECT_EQ(hall_->Execute(u"desk press 3"_s), u"desk button 3 pressed, 1 held"_s);
    hall_->Execute(u"desk press 7"_s);
    slave_->PollBoard();
    EXPECT_EQ(engine.PressCount(), 2);

    EXPECT_GE(AwaitLog(u"pressing on the hall's board"_s, from), 0);
    EXPECT_EQ(log_.mid(from).filter(u"press of 1001 (ACH1001)"_s).value(0).section(u", "_s, -1),
              u"2 pressing on the hall's board"_s);
    EXPECT_GE(AwaitLog(u"sold to 1001"_s, from), 0);
    EXPECT_GE(AwaitLog(u"display 2201C1: buyer info: clock 1, 1001 PECHEUR"_s, from), 0);
    EXPECT_EQ(hall_->Execute(u"desk clear"_s), u"desk: every button let go"_s);
    EXPECT_TRUE(hall_->Desk().Held().isEmpty());

    // The live page of the display, beside the list pages.
    QTcpSocket page;
    page.connectToHost(config_.Lists.Address, static_cast<quint16>(config_.Lists.Port));
    ASSERT_TRUE(page.waitForConnected(2000));
    page.write("GET /display HTTP/1.1\r\nHost: hall\r\n\r\n");
    QByteArray answer;
    waitUntil([&] {
        answer += page.readAll();
        return page.state() == QAbstractSocket::UnconnectedState;
    });
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.left(80).constData();
    EXPECT_TRUE(answer.contains("<tr><th>Buyer</th><td>1001</td></tr>")) << answer.constData();
    EXPECT_TRUE(answer.contains("buyer info: clock 1, 1001 PECHEUR (name hidden)"));
}

// A desk with a board of its own, for a slave clock that runs as a program of its own.
TEST_F(SlaveHallTest, ADeskMakesItsOwnBoardWhereTheKernelOffersVirtualInputDevices)
{
    config_ = QuickHallConfig([](int n) { return QString::fromLatin1(Address(4, n)); }, {});
    config_.Central.MulticastGroup.clear();
    config_.Display.Clock1Group.clear();
    config_.Display.Clock2Group.clear();
    config_.Desk.Device = u"uinput"_s;
    hall_ = std::make_unique<hall::THall>(config_);
    hall_->Log().ToStandardOutput = false;
    hall_->Log().OnLine = [this](const QString& line) { log_ << line; };
    QString error;
    ASSERT_TRUE(hall_->Start(error)) << error.toStdString();
    if (QFile::exists(u"/dev/uinput"_s)) {
        EXPECT_GE(AwaitLog(u"desk: its board is /dev/input/event"_s), 0);
        EXPECT_EQ(hall_->Execute(u"desk press 3"_s), u"desk button 3 pressed, 1 held"_s);
    } else {
        EXPECT_GE(AwaitLog(u"desk: no board: /dev/uinput cannot be opened"_s), 0);
        EXPECT_EQ(hall_->Execute(u"desk press 3"_s), u"no board is attached to the desk"_s);
    }
}

} // namespace
} // namespace farbidder::test
