/*
 * Tests the connect form against scripted prompts and fake timers. The start-up timer runs
 * ConnectProcedure once, closing stops the timers, and the time-out sets and clears TimedOut.
 * WaitFor pumps events, and the texts follow the language setting.
 */
#include "app/frmconnect.h"
#include "common/faketimer.h"
#include "scriptedprompter.h"
#include "support/reginst.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::app::TfrmConnect;

namespace {

class ConnectForm : public ::testing::Test {
protected:
    // Gets the form's time-out timer, looked up among the fake timers by its interval.
    farbidder::test::FakeTimers::Timer* TimeOut() const
    {
        return timers.WithInterval(TfrmConnect::TimeOut);
    }
    QLabel* Melding() const { return form.findChild<QLabel*>(u"lblMelding"_s); }

    QTemporaryDir store;
    // Members are built in declaration order, so the form, declared last, gets settings, prompter
    // and timers that are already built.
    farbidder::support::TRegInst settings{store.path(), [] { return QString(); }};
    farbidder::test::ScriptedPrompter prompter;
    farbidder::test::FakeTimers timers;
    TfrmConnect form{settings, prompter, timers.Factory()};
};

TEST_F(ConnectForm, TheStartupTimerRunsTheConnectProcedureOnceAndClosesTheForm)
{
    int runs = 0;
    bool shownWhileRunning = false;
    form.ConnectProcedure = [&] {
        ++runs;
        shownWhileRunning = form.isVisible();
        form.ShowProgress(form.Translation().Lookup(u"@MsgZephLogin"_s));
    };
    form.StartStartup();
    form.open();
    EXPECT_FALSE(Melding()->isVisible()) << "hidden until the first progress text";
    auto* startup = timers.WithInterval(TfrmConnect::StartupDelay);
    ASSERT_NE(startup, nullptr);
    ASSERT_TRUE(startup->IsActive());

    // Firing twice checks that a second tick does not run the procedure again.
    startup->Fire();
    startup->Fire();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_EQ(Melding()->text(), u"Connexion en cours"_s);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ConnectForm, ClosingStopsBothTimers)
{
    form.StartStartup();
    form.open();
    form.StartTimeOut();
    form.reject();
    for (const auto* timer : timers.All())
        EXPECT_FALSE(timer->IsActive());
}

TEST_F(ConnectForm, TheTimeOutSetsTimedOutUntilItStartsAgain)
{
    form.StartTimeOut();
    ASSERT_NE(TimeOut(), nullptr);
    EXPECT_FALSE(form.TimedOut());
    TimeOut()->Fire();
    EXPECT_TRUE(form.TimedOut());
    // The time-out fires once and stays stopped until StartTimeOut is called again.
    EXPECT_FALSE(TimeOut()->IsActive());
    form.StartTimeOut();
    EXPECT_FALSE(form.TimedOut());
}

TEST_F(ConnectForm, WaitForPumpsEventsUntilDoneOrTimedOut)
{
    bool done = false;
    // A zero single shot runs only once WaitFor pumps events, so a true result proves the loop
    // ran.
    QTimer::singleShot(0, [&] { done = true; });
    EXPECT_TRUE(form.WaitFor([&] { return done; }));
    EXPECT_FALSE(TimeOut()->IsActive());

    // Firing the time-out from inside the loop makes WaitFor give up with false for a condition
    // that never holds.
    QTimer::singleShot(0, [&] { TimeOut()->Fire(); });
    EXPECT_FALSE(form.WaitFor([] { return false; }));
    EXPECT_TRUE(form.TimedOut());
}

TEST_F(ConnectForm, TakesItsTextsFromTheLanguageSettingWhenShown)
{
    struct Case {
        int language;
        QString melding;
        QString asta;
    };
    const Case cases[] = {
        {1, u"Un moment svp, connexion en cours..."_s,
         u"Connexion en cours avec base de données"_s},
        {2, u"Please wait, loging on ..."_s, u"Connecting to the DB-server...."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        settings.Language = c.language;
        form.open();
        EXPECT_EQ(Melding()->text(), c.melding);
        EXPECT_EQ(form.Translation().Lookup(u"@msgastalogin"_s), c.asta);
        form.reject();
    }
}

} // namespace
