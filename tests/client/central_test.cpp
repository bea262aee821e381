// What the central system tells a logged-in clock controller beyond the lots: requests that
// reach the main window, leaving the clock, the buyer's right to buy, the clock information
// and the end of a clock's auction.
#include "common/eventloop.h"
#include "engine/buykeyvalues.h"
#include "hallrig.h"
#include "protocol/gatewayroutes.h"

#include <QDir>
#include <QFile>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using app::TdmKlok;
using engine::BuyKeyValues;

class CentralTest : public KlokHallTest {
protected:
    // Logged in on `block` and following clock 1 through its gateway.
    void Follow(int block, const QStringList& arguments = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartHall(block, arguments));
        ASSERT_EQ(LogIn(), hall::THallCentral::Accepted);
        ASSERT_TRUE(waitUntil([&] { return hall_->Gateway(1)->Server().IsJoined("ACH1001"); }));
        ASSERT_TRUE(
            waitUntil([&] { return !rig_->klok.Context().Clocks[1].Slot.BuyerId.isEmpty(); }));
    }
    // A message handled after everything sent before it on the central system's line.
    void Settle()
    {
        const qsizetype before = rig_->host.Calls.size();
        Admin(u"outofsync ACH1001"_s);
        ASSERT_TRUE(waitUntil([&] { return rig_->host.Calls.size() > before; }));
        rig_->host.Calls.removeLast();
    }
    protocol::TVILOSqErLo& Central() { return hall_->Central().Component(); }
};

TEST_F(CentralTest, RequestsOfTheCentralSystemReachTheMainWindowAndGoingToClockZeroLeavesTheClock)
{
    ASSERT_NO_FATAL_FAILURE(Follow(0));
    const struct {
        const char* command;
        QStringList calls;
        bool relogin;
    } requests[] = {
        {"outofsync ACH1001",
         {u"Warning(Le logiciel n'est synchronisé. Pas possible d'acheter.)"_s},
         false},
        {"logoff ACH1001", {u"Warning(Vous êtez déconnecté par le system.)"_s, u"Logout"_s}, false},
        {"relogin ACH1001", {u"Logout"_s}, true},
        {"gotozero ACH1001 -1", {u"Logout"_s}, true},
    };
    for (const auto& request : requests) {
        const qsizetype from = rig_->host.Calls.size();
        Admin(QString::fromLatin1(request.command));
        EXPECT_EQ(HostCallsFrom(from, request.calls.size()), request.calls) << request.command;
        FakeTimers::Timer* relogin = rig_->Timer(TdmKlok::ReloginDelay);
        ASSERT_EQ(relogin && relogin->IsActive(), request.relogin) << request.command;
        if (!request.relogin)
            continue;
        relogin->Fire();
        EXPECT_EQ(rig_->host.Calls.last(), u"Login"_s);
        EXPECT_FALSE(relogin->IsActive());
    }

    // The gateway's general message: its id says which panel it is for.
    const qsizetype message = rig_->screen.Calls.size();
    Admin(u"clockmessage 1 ACH1001 1 Pause de 10 minutes"_s);
    EXPECT_GE(Await(message, u"ShowGeneralMessage(1, Pause de 10 minutes)"_s), 0);

    // Going to clock zero: the clock is cleared, the gateway line closed, the central system
    // told that the buyer left the clock.
    const qsizetype from = rig_->screen.Calls.size();
    Admin(u"gotozero ACH1001 1"_s);
    const qsizetype cleared = Await(from, u"ClearClock(1, 0)"_s);
    ASSERT_GE(cleared, 0);
    EXPECT_EQ(rig_->screen.Calls.mid(cleared + 1),
              (QStringList{u"SetBuyerBlocked(false)"_s, u"ShowConnectionLost()"_s}));
    EXPECT_EQ(rig_->screen.ActiveClock, 0);
    EXPECT_EQ(GatewayLine(), nullptr);
    for (int clock : {1, 2}) {
        EXPECT_FALSE(rig_->klok.Context().Clocks[clock].Available);
        EXPECT_FALSE(rig_->klok.Context().Clocks[clock].Closed);
    }
    EXPECT_FALSE(rig_->klok.ClockSteppingEnabled());
    EXPECT_TRUE(waitUntil([&] {
        return hall_->Central().ClockOf("ACH1001") == 0 &&
               !hall_->Gateway(1)->Server().IsJoined("ACH1001");
    }));
}

// The hall's central system and gateway stop answering while the buyer watches the clock: the
// light goes bad and the key off, the session stays, and all comes back with the answers.
TEST_F(CentralTest, AHallThatStopsAnsweringIsShownBadWhileTheBuyerWatches)
{
    ASSERT_NO_FATAL_FAILURE(Follow(4));
    FakeTimers::Timer* checkAlive = rig_->Timer(TdmKlok::CheckAliveInterval);
    ASSERT_NE(checkAlive, nullptr);
    const auto answered = [&] {
        return waitUntil([&] {
            return !rig_->Timer(TdmKlok::CheckAliveAnswerWait)->IsActive() &&
                   rig_->klok.Context().RoundTripMs == 0 && rig_->screen.Quality == 1 &&
                   rig_->screen.CentralStatus == u"OK"_s && BuyKeyValues().KeyCode == 32;
        });
    };
    checkAlive->Fire();
    ASSERT_TRUE(answered());

    hall_->Execute(u"fault checkalive ACH1001 on"_s);
    hall_->Execute(u"fault gateway 1 silent"_s);
    rig_->Advance(TdmKlok::CheckAliveInterval);
    checkAlive->Fire();
    for (int round = 1; round <= 3; ++round) {
        pumpFor(100ms); // an answer would be here by now
        rig_->Advance(TdmKlok::CheckAliveAnswerWait);
        rig_->Timer(TdmKlok::CheckAliveAnswerWait)->Fire();
    }
    EXPECT_EQ(rig_->screen.CentralStatus, TdmKlok::SilentCentralStatus);
    EXPECT_EQ(rig_->screen.Quality, 4);
    EXPECT_EQ(BuyKeyValues().KeyCode, 0);
    EXPECT_FALSE(rig_->host.Calls.contains(u"Logout"_s));
    EXPECT_FALSE(rig_->host.Calls.contains(u"Terminate"_s));

    hall_->Execute(u"fault clear"_s);
    hall_->Execute(u"fault gateway 1 off"_s);
    rig_->Advance(TdmKlok::CheckAliveAnswerWait);
    rig_->Timer(TdmKlok::CheckAliveAnswerWait)->Fire();
    EXPECT_TRUE(answered());
}

TEST_F(CentralTest, TheBuyerDataOfTheFollowedClockDecidesWhetherTheKeyBuys)
{
    ASSERT_NO_FATAL_FAILURE(Follow(1));
    BuyKeyboard keyboard;
    EXPECT_EQ(rig_->klok.Context().Clocks[1].Slot.BuyerText, "1001#PECHEUR");

    // Not allowed at the other clock: nothing changes at this one.
    Admin(u"allow ACH1001 2 0"_s);
    Settle();
    EXPECT_FALSE(BuyKeyValues().BuyBlocked);

    // Another buyer's data changes nothing either.
    Central().SendClockBuyerData("ACH1001", "ACH1002", 1, "1002", false, "CRIEE");
    Settle();
    EXPECT_EQ(rig_->klok.Context().Clocks[1].Slot.BuyerId, "1001");
    EXPECT_FALSE(BuyKeyValues().BuyBlocked);

    // Not allowed at this clock: the own-buyer panel turns red and presses go nowhere.
    qsizetype from = rig_->screen.Calls.size();
    Admin(u"allow ACH1001 1 0"_s);
    ASSERT_GE(Await(from, u"SetBuyerBlocked("_s), 0);
    EXPECT_TRUE(BuyKeyValues().BuyBlocked);
    EXPECT_TRUE(rig_->screen.OwnBuyerRed);
    const qsizetype start = AwaitStart(from, "D");
    ASSERT_GE(start, 0);
    ASSERT_GE(Await(start + 1, u"ShowPrice("_s), 0);
    keyboard.Press();
    keyboard.Release();
    const qsizetype withdrawn = Await(start, u"ShowBuyerAgreement(MINPRICE"_s);
    ASSERT_GE(withdrawn, 0);
    EXPECT_TRUE(rig_->screen.CallsStartingWith(u"ShowPressStatus(0"_s, start).isEmpty());
    EXPECT_EQ(Await(start, u"ShowBuyerAgreement(1001"_s, {}, 0ms), -1);

    // Allowed again; the gateway's block stands through new buyer data until the gateway lifts
    // it: the panel red and presses going nowhere.
    from = rig_->screen.Calls.size();
    Admin(u"allow ACH1001 1 1"_s);
    ASSERT_GE(Await(from, u"SetBuyerBlocked(false)"_s), 0);
    EXPECT_FALSE(BuyKeyValues().BuyBlocked);
    EXPECT_FALSE(rig_->screen.OwnBuyerRed);
    const struct {
        const char* command;
        bool blocked;
    } blocks[] = {
        {"block 1 ACH1001 1", true},
        {"allow ACH1001 1 1", true},
        {"block 1 ACH1001 0", false},
    };
    for (const auto& block : blocks) {
        from = rig_->screen.Calls.size();
        Admin(QString::fromLatin1(block.command));
        ASSERT_GE(Await(from, u"SetBuyerBlocked("_s), 0) << block.command;
        EXPECT_EQ(rig_->screen.OwnBuyerRed, block.blocked) << block.command;
        EXPECT_EQ(BuyKeyValues().BuyBlocked, block.blocked) << block.command;
    }
}

TEST_F(CentralTest, ClockInformationReplacesTheGatewayLineAndAClosedClockIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(Follow(2, {u"QMXLOG"_s}));
    const hall::TGatewayConfig& clock1 = Gateway(1);

    // A second clock information for the followed clock: a new "GatewayCon" to the new address.
    const QByteArray moved = Gateway(2).Address.toLatin1();
    Central().SendClockInfoUnicast("ACH1001", 1, clock1.AuctionName, clock1.AuctionShortName, true,
                                   moved, moved, false, clock1.NetworkId, {});
    Settle();
    int lines = 0;
    for (const auto& connection : rig_->klok.Component().Connections())
        lines += connection->Name() == protocol::kGatewayConnectionName ? 1 : 0;
    EXPECT_EQ(lines, 1);
    ASSERT_NE(GatewayLine(), nullptr);
    EXPECT_EQ(GatewayLine()->NetworkAddress, moved);

    // A clock the hall does not have is refused before anything changed, and the reason logged.
    const auto before = rig_->klok.Context().Clocks;
    const QStringList hostBefore = rig_->host.Calls;
    Central().SendClockInfoUnicast("ACH1001", 5, "Nowhere", "NW", true, moved, moved, false,
                                   "2201GE05", {});
    Central().SendAuctionClosed("ACH1001", 5, 0);
    Settle();
    for (int clock : {0, 1, 2}) {
        EXPECT_EQ(rig_->klok.Context().Clocks[clock].Available, before[clock].Available);
        EXPECT_EQ(rig_->klok.Context().Clocks[clock].Closed, before[clock].Closed);
        EXPECT_EQ(rig_->klok.Context().Clocks[clock].GatewayClusterId,
                  before[clock].GatewayClusterId);
    }
    EXPECT_EQ(rig_->host.Calls, hostBefore);
    QDir logs(rig_->logs.path());
    const QStringList logFiles = logs.entryList({u"DIRIRO-*.log"_s});
    ASSERT_EQ(logFiles.size(), 1);
    QFile log(logs.filePath(logFiles.front()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("ClockInfo: clock 5 is not a clock of the hall"))
        << logged.constData();
    EXPECT_TRUE(logged.contains("AuctionClosed: clock 5 is not a clock of the hall"));

    // The auction of the followed clock ends: its button goes back to normal and the screen
    // leaves it; the next offer on it highlights the button again.
    const qsizetype from = rig_->screen.Calls.size();
    const qsizetype hostFrom = rig_->host.Calls.size();
    Admin(u"close 1"_s);
    ASSERT_GE(Await(from, u"ClearClock(1, "_s), 0);
    EXPECT_EQ(HostCallsFrom(hostFrom, 1).value(0), u"MarkClockButton(1, normal)"_s);
    EXPECT_FALSE(rig_->klok.Context().Clocks[1].Available);
    EXPECT_TRUE(rig_->klok.Context().Clocks[1].Closed);
    EXPECT_EQ(rig_->screen.ActiveClock, 0);
    Central().SendActualOffer("ACH1001", 1, "Ar Mor", "Sole", 30, 1);
    Settle();
    EXPECT_EQ(rig_->host.Calls.last(), u"MarkClockButton(1, highlighted)"_s);
    EXPECT_FALSE(rig_->klok.Context().Clocks[1].Closed);
}

} // namespace
} // namespace farbidder::test
