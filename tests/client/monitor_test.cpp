// The watch on the line, on fake timers and a clock moved by hand; the answers of the central
// system and the gateway are raised as the clock protocol component raises them.
#include "common/eventloop.h"
#include "engine/buykeyvalues.h"
#include "controllerrig.h"

#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using app::TdmKlok;

class MonitorTest : public ::testing::Test {
protected:
    // Logged in and following clock 1, whose settings put the thresholds at 100, 200 and 300 ms.
    MonitorTest()
    {
        app::TLoginValues& login = rig_.klok.Login;
        login.OwnBuyerNetworkId = "ACH1001";
        login.CentralNetworkId = "8919PM74";
        login.LoginBuyerId = "ACH1001";
        rig_.klok.LoggedIn = true;
        rig_.klok.Context().Clocks[1].GatewayClusterId = "2201GE01";
        rig_.klok.SelectClock(1);
        rig_.klok.Logic().ApplyClockSettings(1, 20, 30, 10, 1, 0, 100, 200, 300, 0, 1);
    }

    void AnswerLineCheck()
    {
        rig_.klok.Component().OnLineCheckAnswer("2201GE01", "ACH1001", "ACH1001", "1001", 0);
    }
    void AnswerCheckAlive()
    {
        rig_.klok.Component().OnCheckAliveAnswer("8919PM74", "ACH1001", "ACH1001");
    }
    // The 30 s pass, then the 3 s answer time-outs, each after its time has passed.
    void CheckAlivePass()
    {
        ASSERT_NE(rig_.Timer(TdmKlok::CheckAliveInterval), nullptr);
        rig_.Advance(TdmKlok::CheckAliveInterval);
        rig_.Timer(TdmKlok::CheckAliveInterval)->Fire();
    }
    void AnswerTimeOut()
    {
        FakeTimers::Timer* timeout = rig_.Timer(TdmKlok::CheckAliveAnswerWait);
        ASSERT_NE(timeout, nullptr);
        ASSERT_TRUE(timeout->IsActive());
        rig_.Advance(TdmKlok::CheckAliveAnswerWait);
        timeout->Fire();
    }
    static quint16 BuyKey() { return engine::BuyKeyValues().KeyCode; }

    KlokRig rig_;
};

TEST_F(MonitorTest, TheLightShowsTheQualityOfEachMeasuredRoundTrip)
{
    // Nothing was measured yet: the line check that left at the selection is still on its way.
    EXPECT_EQ(rig_.klok.Context().RoundTripMs, -1);
    EXPECT_EQ(rig_.screen.Quality, -1); // none shown: "--" since the log-in

    const struct {
        std::chrono::milliseconds roundTrip;
        int light; // 1 good .. 4 bad
        quint16 buyKey;
    } rounds[] = {
        {80ms, 1, 32}, {120ms, 2, 32}, {250ms, 3, 32}, {350ms, 4, 0}, {90ms, 1, 32},
    };
    bool first = true;
    for (const auto& round : rounds) {
        if (!first)
            CheckAlivePass(); // the next line check leaves
        first = false;
        rig_.Advance(round.roundTrip);
        AnswerLineCheck();
        AnswerCheckAlive();
        EXPECT_EQ(rig_.klok.Context().RoundTripMs, round.roundTrip.count());
        EXPECT_EQ(rig_.screen.Quality, round.light)
            << round.roundTrip.count();
        EXPECT_EQ(BuyKey(), round.buyKey) << round.roundTrip.count();
    }
    EXPECT_FALSE(rig_.host.Calls.contains(u"Logout"_s));
}

TEST_F(MonitorTest, ThreeUnansweredRoundsWithAnotherWindowActiveEndTheSession)
{
    rig_.host.ClockScreenActive = false;
    CheckAlivePass();
    AnswerTimeOut();
    AnswerTimeOut();
    EXPECT_TRUE(rig_.host.Calls.isEmpty()) << rig_.host.Calls.join(u'\n').toStdString();
    AnswerTimeOut(); // about 9 s after the first unanswered CheckAlive

    // The warning opens after the handler; the program ends once the buyer has read it.
    EXPECT_EQ(rig_.host.Calls, QStringList{u"Logout"_s});
    ASSERT_TRUE(waitUntil([&] { return rig_.host.Calls.size() == 3; }));
    EXPECT_EQ(rig_.host.Calls,
              (QStringList{u"Logout"_s, u"Warning(Mauvais connection, connection sera terminée)"_s,
                           u"Terminate"_s}));
    EXPECT_FALSE(rig_.Timer(TdmKlok::CheckAliveInterval)->IsActive());
    EXPECT_FALSE(rig_.Timer(TdmKlok::CheckAliveAnswerWait)->IsActive());
}

// A dead line while the buyer watches the clock: the light goes bad and the buy key off as soon
// as the unanswered line check has waited past the thresholds, the central-status panel follows
// after three rounds, the session stays, and all is well again once the answers come back.
TEST_F(MonitorTest, ADeadLineIsShownBadWhileTheBuyerWatchesAndRecoversWithTheAnswers)
{
    rig_.Advance(40ms);
    AnswerLineCheck();
    ASSERT_EQ(rig_.screen.Quality, 1);
    rig_.screen.SetCentralStatus(u"OK"_s);

    CheckAlivePass(); // from here on nothing answers
    AnswerTimeOut();
    EXPECT_EQ(rig_.klok.Context().RoundTripMs, 3000);
    EXPECT_EQ(rig_.screen.Quality, 4);
    EXPECT_EQ(BuyKey(), 0);
    EXPECT_EQ(rig_.screen.CentralStatus, u"OK"_s);

    AnswerTimeOut();
    AnswerTimeOut();
    EXPECT_EQ(rig_.screen.CentralStatus, TdmKlok::SilentCentralStatus);
    EXPECT_EQ(rig_.screen.Quality, 4);
    EXPECT_EQ(BuyKey(), 0);
    AnswerTimeOut(); // and it keeps asking every 3 s
    EXPECT_TRUE(rig_.host.Calls.isEmpty()) << rig_.host.Calls.join(u'\n').toStdString();

    // The answers come back: first the central system's, then the gateway's to the check that
    // waited all along, which starts a new measurement of the line as it is now.
    AnswerCheckAlive();
    EXPECT_EQ(rig_.screen.CentralStatus, u"OK"_s);
    EXPECT_FALSE(rig_.Timer(TdmKlok::CheckAliveAnswerWait)->IsActive());
    rig_.Advance(20ms);
    AnswerLineCheck();
    EXPECT_EQ(rig_.screen.Quality, 4);
    rig_.Advance(60ms);
    AnswerLineCheck();
    EXPECT_EQ(rig_.klok.Context().RoundTripMs, 60);
    EXPECT_EQ(rig_.screen.Quality, 1);
    EXPECT_EQ(BuyKey(), 32);

    // The failures were forgotten: a later silence is counted from the start again.
    rig_.host.ClockScreenActive = false;
    CheckAlivePass();
    AnswerTimeOut();
    AnswerTimeOut();
    EXPECT_FALSE(rig_.host.Calls.contains(u"Logout"_s));
    AnswerTimeOut();
    EXPECT_TRUE(rig_.host.Calls.contains(u"Logout"_s));
}

TEST_F(MonitorTest, ALateOrRepeatedAnswerMeasuresNothing)
{
    rig_.Advance(50ms);
    AnswerLineCheck();
    ASSERT_EQ(rig_.klok.Context().RoundTripMs, 50);
    rig_.Advance(20s);
    AnswerLineCheck(); // nothing was asked since
    EXPECT_EQ(rig_.klok.Context().RoundTripMs, 50);
    EXPECT_EQ(rig_.screen.Quality, 1);
}

TEST_F(MonitorTest, ElapsedTimeIsRoundedAndFitsThirtyTwoBits)
{
    const auto start = rig_.now;
    rig_.Advance(1499us);
    EXPECT_EQ(rig_.klok.ElapsedMs(start), 1);
    rig_.Advance(1us);
    EXPECT_EQ(rig_.klok.ElapsedMs(start), 2);
    rig_.Advance(std::chrono::hours(24 * 30));
    EXPECT_EQ(rig_.klok.ElapsedMs(start), std::numeric_limits<int>::max());
}

} // namespace
} // namespace farbidder::test
