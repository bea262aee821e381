// The client's waits under an unlucky network and a buyer who does not wait: a relogin request,
// a clock information, a box, Escape, "Fermer" or a clock button arriving in the middle of a
// wait finds the client in one piece, the lines read and the clock stepping. The tests run as
// steps on the event loop (common/steps.h), so they hold whether the code under test waits in a
// nested event loop or not; a hang ends the test program through a watchdog.
#include "uisupport/messageboxprompter.h"
#include "common/eventloop.h"
#include "common/silentdataserver.h"
#include "common/steps.h"
#include "qtui/clockscreen.h"
#include "loginrig.h"
#include "programrig.h"
#include "protocol/gatewayroutes.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTcpServer>
#include <QTest>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using app::TLoginProcedure;

// Qt's own warnings while a test runs ("QDialog::exec: Recursive call detected").
QStringList* qtWarnings = nullptr;
void KeepWarning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (qtWarnings)
        *qtWarnings << text;
}

class WaitsTest : public LoginHallTest {
protected:
    hall::THallConfig& ConfigureBlock(int block) { return Configure(block, "127.0.100."); }
    static QMessageBox* OpenBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }
    static void FireIfActive(const FakeTimers& timers, std::chrono::milliseconds interval)
    {
        if (FakeTimers::Timer* timer = timers.WithInterval(interval); timer && timer->IsActive())
            timer->Fire();
    }
    // The hall of `block` with clock 1 checking every lot's rights (MaxInputTime 1) on a data
    // server that never answers.
    void StartHallWithRightsUnanswered(int block)
    {
        hall::THallConfig& config = ConfigureBlock(block);
        config.Gateways[0].MaxInputTime = 1;
        silent_ = std::make_unique<SilentServer>(QString::fromLatin1(Address(block, 7)));
        config.DataServer.PublicAddress = Address(block, 7) + ":9000";
        config.DataServer.PrivateAddress = config.DataServer.PublicAddress;
        ASSERT_NO_FATAL_FAILURE(StartHall());
    }
    static QString Failure()
    {
        return u"warning: Connexion pas réussie\rVérifier configuration "_s;
    }
    static QString NoDataServer()
    {
        return u"warning: A connection with the asta-server could not be established. \r\nPlease "
               u"contact the system administrator."_s;
    }

    std::unique_ptr<SilentServer> silent_;
};

struct Relogin {
    const char* name;
    bool slave;
};

void PrintTo(const Relogin& relogin, std::ostream* out)
{
    *out << relogin.name;
}

class ReloginWhileConnecting : public WaitsTest, public ::testing::WithParamInterface<Relogin> {};

// The central system asks for a new log-in while the log-in still waits for the data server: the
// log-in under way is given up without a word, and one log-in (never one inside another) runs
// afresh and succeeds; a slave, with nobody to read a failure box, logs in again by itself.
TEST_P(ReloginWhileConnecting, GivesTheLogInUpAndLogsInOnceAgain)
{
    hall::THallConfig& config = ConfigureBlock(GetParam().slave ? 1 : 0);
    // The data server takes the connection and never greets: the log-in waits for it.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress(QString::fromLatin1(Address(block_, 7))), 9000));
    config.DataServer.PublicAddress = Address(block_, 7) + ":9000";
    config.DataServer.PrivateAddress = config.DataServer.PublicAddress;
    ASSERT_NO_FATAL_FAILURE(StartHall());
    const QStringList slave{u"slave"_s, u"auctioncode=ZQ"_s, u"clusterid=ACH1001"_s,
                            u"password=maree"_s,
                            u"astaip="_s + QString::fromLatin1(Address(block_, 7))};
    ProgramRig rig(config_, Address(block_, 5), GetParam().slave ? slave : QStringList());
    rig.Typings = 2;
    QStringList warnings;
    qtWarnings = &warnings;
    const QtMessageHandler before = qInstallMessageHandler(KeepWarning);
    const auto accepted = [this] {
        return HallLog(u"log-in of ACH1001 (version 1040300) accepted"_s).size();
    };
    TWatchdog watchdog(60s, "relogin while connecting");
    TSteps steps;
    steps.Do(u"start"_s, [&] { rig.Start(); })
        .Then(
            u"log-in accepted, the data server awaited"_s, [&] { return accepted() == 1; },
            [&] { hall_->Execute(u"relogin ACH1001"_s); })
        .Then(
            u"accepted again, the data server awaited"_s,
            [&] { return accepted() == 2 && rig.program->Klok().LoggedIn; },
            [&] { FireIfActive(rig.timers, TLoginProcedure::ConnectTimeOut); })
        .Then(u"logged in, the progress form closed"_s, [&] {
            return rig.program->Klok().LoggedIn && !rig.program->ConnectForm().isVisible() &&
                   !rig.prompter.shown.isEmpty();
        });
    EXPECT_EQ(steps.Run(30s).toStdString(), "");
    qInstallMessageHandler(before);
    qtWarnings = nullptr;

    EXPECT_TRUE(warnings.filter(u"Recursive"_s).isEmpty()) << warnings.join(u'\n').toStdString();
    EXPECT_EQ(rig.prompter.shown, QStringList{NoDataServer()});
    EXPECT_EQ(logins_, 2);
    EXPECT_EQ(logouts_, 1);
    EXPECT_EQ(rig.Typed, GetParam().slave ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Clients, ReloginWhileConnecting,
                         ::testing::Values(Relogin{"Buyer", false}, Relogin{"Slave", true}),
                         [](const auto& c) { return std::string(c.param.name); });

// The progress form only shows progress. Minimised, the log-in's time-out still runs and ends
// the wait; Escape gives the log-in up (nothing goes on waiting); "Fermer" then ends the program.
TEST_F(WaitsTest, TheProgressFormMinimisedOrClosedLeavesNoWaitBehind)
{
    ConfigureBlock(2);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    hall_->Execute(u"fault join ACH1001 on"_s);
    ProgramRig rig(config_, Address(block_, 5));
    rig.Typings = 2;
    app::TfrmConnect& progress = rig.program->ConnectForm();
    const auto joinsUnanswered = [this] {
        return HallLog(u"join of ACH1001 left unanswered"_s).size();
    };
    const auto waiting = [&] {
        const FakeTimers::Timer* timeOut = rig.Timer(TLoginProcedure::ConnectTimeOut);
        return timeOut && timeOut->IsActive();
    };
    TWatchdog watchdog(60s, "the progress form closed during a wait");
    TSteps steps;
    steps.Do(u"start"_s, [&] { rig.Start(); })
        .Then(
            u"the join answer awaited"_s,
            [&] { return progress.isVisible() && joinsUnanswered() >= 1 && waiting(); },
            [&] { progress.showMinimized(); })
        .Then(
            u"minimised, the time-out still runs"_s, [&] { return waiting(); },
            [&] { rig.Timer(TLoginProcedure::ConnectTimeOut)->Fire(); })
        .Then(
            u"the failure told, the join awaited again"_s,
            [&] {
                return rig.prompter.shown.size() == 1 && progress.isVisible() &&
                       joinsUnanswered() >= 2 && waiting();
            },
            [&] { QTest::keyClick(&progress, Qt::Key_Escape); })
        .Then(
            u"given up: nothing waits"_s, [&] { return !progress.isVisible() && !waiting(); },
            [&] { rig.program->MainWindow().findChild<QAction*>(u"mnuSluiten"_s)->trigger(); })
        .Then(u"ended"_s, [&] { return rig.Terminated == 1; });
    EXPECT_EQ(steps.Run(30s).toStdString(), "");
    EXPECT_EQ(rig.prompter.shown, QStringList{Failure()});
    EXPECT_FALSE(rig.program->Klok().LoggedIn);
    EXPECT_EQ(logins_, 0);
}

// Closing the program while the data server has not answered a lot's rights check: the program
// ends (no wait spins on after the event loop was told to end).
TEST_F(WaitsTest, ClosingDuringTheRightsCheckEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartHallWithRightsUnanswered(3));
    ProgramRig rig(config_, Address(block_, 5));
    app::TProgram& program = *rig.program;
    program.MainWindow().OnTerminate = [] { QCoreApplication::exit(0); };
    TSteps steps;
    steps.Do(u"start"_s, [&] { rig.Start(); })
        .Then(
            u"a lot shown, its rights asked"_s,
            [&] {
                return program.Klok().LoggedIn && program.Screen().GetActiveClock() == 1 &&
                       program.Asta().sploginFarbidder.Opening() && !program.Klok().ClockRunning();
            },
            [&] { program.MainWindow().close(); });
    QString stuck = u"not run"_s;
    QTimer::singleShot(0, [&] { stuck = steps.Run(30s); });
    TWatchdog watchdog(40s, "closing during the rights check");
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(stuck.toStdString(), "");
}

// A clock information moves the gateway while a lot's rights check waits for the data server:
// the old gateway line goes and the client follows the new one at once, its next lot arriving
// while the check still waits.
TEST_F(WaitsTest, TheGatewayMovesWhileALotsRightsAreChecked)
{
    ASSERT_NO_FATAL_FAILURE(StartHallWithRightsUnanswered(4));
    ProgramRig rig(config_, Address(block_, 5));
    app::TProgram& program = *rig.program;
    const auto gatewayLine = [&program] {
        const messaging::TQMXConnectionInfo* line =
            program.Klok().Component().Connections().ConnectionByName(
                protocol::kGatewayConnectionName);
        return line ? line->NetworkAddress : QByteArray();
    };
    const auto lotShown = [&program] {
        return program.Screen().findChild<QLabel*>(u"LblLotLot"_s)->text();
    };
    const QByteArray moved = Address(block_, 6);
    QString lotBefore;
    TWatchdog watchdog(60s, "the gateway moving during a rights check");
    TSteps steps;
    steps.Do(u"start"_s, [&] { rig.Start(); })
        .Then(
            u"a lot shown, its rights asked"_s,
            [&] {
                return program.Klok().LoggedIn && gatewayLine() == Address(block_, 1) &&
                       !lotShown().isEmpty() && program.Asta().sploginFarbidder.Opening();
            },
            [&] {
                lotBefore = lotShown();
                hall_->Execute(u"clockinfo 1 ACH1001 "_s + QString::fromLatin1(moved));
            })
        .Then(u"the next lot over the new gateway"_s,
              [&] { return gatewayLine() == moved && lotShown() != lotBefore; });
    EXPECT_EQ(steps.Run(30s).toStdString(), "");
    EXPECT_TRUE(program.Klok().LoggedIn);
}

// An OutOfSync box stays up while the buyer reads it: the central system's line goes on being
// read, every check-alive answer is seen, and the session goes on.
TEST_F(WaitsTest, TheLineIsReadWhileABoxIsUp)
{
    ConfigureBlock(5);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    app::TMessageBoxPrompter boxes;
    auto client = NewClient(5, u"ACH1001"_s, &boxes);
    client->forms.Passwords = {u"MAREE"_s};
    const auto answerAwaited = [&client] {
        const FakeTimers::Timer* wait =
            client->timers.WithInterval(app::TdmKlok::CheckAliveAnswerWait);
        return wait && wait->IsActive();
    };
    const auto nextPass = [&client] {
        client->timers.WithInterval(app::TdmKlok::CheckAliveInterval)->Fire();
    };
    int terminated = 0;
    client->window.OnTerminate = [&terminated] { ++terminated; };
    TWatchdog watchdog(60s, "a box up while the line is read");
    TSteps steps;
    steps.Do(u"log-in"_s, [&] { client->login.Login(); })
        .Then(
            u"logged in, following clock 1"_s,
            [&] { return client->login.Connected() && client->screen.ActiveClock == 1; },
            [&] { hall_->Execute(u"outofsync ACH1001"_s); })
        .Then(
            u"the box up"_s, [&] { return OpenBox() != nullptr; }, nextPass);
    for (int round = 1; round <= 4; ++round)
        steps.Then(
            u"check-alive answered, round %1"_s.arg(round),
            [&] { return !answerAwaited() && OpenBox(); }, nextPass);
    steps.Then(
        u"the box still up, the session on"_s, [&] { return !answerAwaited() && OpenBox(); },
        [] { OpenBox()->accept(); });
    EXPECT_EQ(steps.Run(30s).toStdString(), "");
    EXPECT_TRUE(client->klok.LoggedIn);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(logouts_, 0);
}

// A clock button pressed while logged out does nothing: no clock followed, no line watched, no
// light lit. The next session's watch starts from nothing and keeps the session.
TEST_F(WaitsTest, AClockButtonWhileLoggedOutDoesNothing)
{
    ConfigureBlock(6);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    auto client = NewClient();
    int terminated = 0;
    client->window.OnTerminate = [&terminated] { ++terminated; };
    client->window.findChild<QAction*>(u"tbrBtnKlok1"_s)->trigger();
    for (int round = 0; round < 4; ++round) {
        FireIfActive(client->timers, app::TdmKlok::CheckAliveInterval);
        FireIfActive(client->timers, app::TdmKlok::CheckAliveAnswerWait);
    }
    pumpFor(50ms);
    EXPECT_EQ(client->screen.ActiveClock, 0);
    EXPECT_EQ(client->screen.Quality, -1) << "no light lit";
    EXPECT_EQ(client->screen.IndexOf(u"UpdateConnectionQuality()"_s), -1);
    EXPECT_EQ(client->screen.IndexOf(u"ShowConnectionQuality("_s), -1);
    EXPECT_TRUE(client->prompter.shown.isEmpty())
        << client->prompter.shown.join(u'\n').toStdString();

    client->forms.Passwords = {u"MAREE"_s};
    client->login.Login();
    ASSERT_TRUE(waitUntil([&] { return client->login.Connected(); }));
    for (int round = 0; round < 4; ++round) {
        client->timers.WithInterval(app::TdmKlok::CheckAliveInterval)->Fire();
        ASSERT_TRUE(waitUntil([&] {
            return !client->timers.WithInterval(app::TdmKlok::CheckAliveAnswerWait)->IsActive();
        })) << "round "
            << round;
    }
    EXPECT_TRUE(client->klok.LoggedIn);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(client->prompter.shown.isEmpty())
        << client->prompter.shown.join(u'\n').toStdString();
}

} // namespace
} // namespace farbidder::test
