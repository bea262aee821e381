// The whole program against the hall, through its own forms: the log-in half a second after the
// start, the password typed into the log-in form, the progress form's steps, the clock followed.
#include "app/program.h"
#include "common/eventloop.h"
#include "display/frmgui.h"
#include "loginrig.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class ProgramTest : public LoginHallTest {};

TEST_F(ProgramTest, LogsInThroughItsFormsHalfASecondAfterItStarted)
{
    Configure(30);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    QTemporaryDir store;
    support::TRegInst settings(store.path(), [] { return QString(); });
    LoginRig::PointAt(settings, config_);
    ScriptedPrompter prompter;
    FakeTimers timers;
    app::TProgramEnvironment environment;
    environment.Timers = timers.Factory();
    environment.Klok.Timers = timers.Factory();
    environment.Klok.Engine.LogDirectory = store.path();
    environment.Klok.NetworkInterface = Address(block_, 5);
    app::TProgram program(settings, prompter, environment);
    int terminated = 0;
    program.MainWindow().OnTerminate = [&terminated] { ++terminated; };
    EXPECT_EQ(program.MainWindow().centralWidget(), &program.Screen());
    program.Show();

    // The buyer types his password as soon as the log-in form is up; the progress form's start-up
    // time and the log-out's pause pass at once.
    QTimer buyer;
    bool typed = false;
    QObject::connect(&buyer, &QTimer::timeout, [&] {
        app::TfrmStartup& startup = program.StartupForm();
        if (startup.isVisible() && !typed) {
            typed = true;
            startup.findChild<QLineEdit*>(u"edtPassword"_s)->setText(u"maree"_s);
            startup.findChild<QPushButton*>(u"cmdStart"_s)->click();
        } else if (startup.isVisible()) {
            // Asked again: the log-in failed. The buyer gives up, so the test fails instead of
            // waiting on the form for ever.
            startup.findChild<QPushButton*>(u"cmdStop"_s)->click();
        }
        FakeTimers::Timer* startupTime = timers.WithInterval(app::TLoginProcedure::StartDelay);
        if (program.ConnectForm().isVisible() && startupTime && startupTime->IsActive())
            startupTime->Fire();
        if (FakeTimers::Timer* pause = timers.WithInterval(app::TLoginProcedure::LogoutFlushTime))
            pause->Fire();
    });
    buyer.start(10ms);
    FakeTimers::Timer* start = timers.WithInterval(app::TfrmHoofdScherm::StartDelay);
    ASSERT_NE(start, nullptr);
    start->Fire();
    ASSERT_TRUE(waitUntil(
        [&] { return program.Klok().LoggedIn && !program.ConnectForm().isVisible(); }, 15s));

    EXPECT_TRUE(typed);
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.shown.join(u'\n').toStdString();
    ASSERT_TRUE(program.Klok().LoggedIn);
    EXPECT_FALSE(program.ConnectForm().isVisible());
    EXPECT_EQ(program.MainWindow().windowTitle(), u"Farbidder 1.4.3.0"_s);
    EXPECT_EQ(program.Screen().GetCentralStatus(), u"Ok"_s);
    EXPECT_TRUE(waitUntil([&] { return program.Screen().GetActiveClock() == 1; }));
    EXPECT_FALSE(program.Asta().ListBaseUrl().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return !program.Klok().ClockRunning(); }, 15s));
    EXPECT_TRUE(program.MainWindow().close());
    EXPECT_TRUE(waitUntil([&terminated] { return terminated == 1; }));
    EXPECT_TRUE(waitUntil([this] { return logouts_ == 1; }));
}

} // namespace
} // namespace farbidder::test
