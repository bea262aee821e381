/*
 * Tests the connect form on its own, over a temporary settings store and a scripted prompter. The
 * form reports the buyer giving up only when he closes it with Escape while it is shown. Hiding
 * it, or rejecting it while hidden, reports nothing. Its message label stays hidden until the
 * first progress text, and its texts follow the Language setting read when it opens.
 */
#include "qtui/progressform.h"
#include "common/scriptedprompter.h"
#include "support/clientsettings.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::app::TfrmConnect;

namespace {

class ConnectForm : public ::testing::Test {
protected:
    // Null if the form has no such label; the tests dereference it.
    QLabel* Melding() const { return form.findChild<QLabel*>(u"lblMelding"_s); }

    QTemporaryDir store;
    // Members are built in declaration order: the store's folder exists before the settings use
    // it, and the form comes after the settings and prompter it is given.
    farbidder::support::TRegInst settings{store.path(), [] { return QString(); }};
    farbidder::test::ScriptedPrompter prompter;
    TfrmConnect form{settings, prompter};
};

// The form only shows progress: the log-in's waits are not its own, so hiding it changes nothing,
// and the buyer closing it (Escape) is his giving up, told once.
TEST_F(ConnectForm, ShowsProgressAndTellsWhenTheBuyerClosesIt)
{
    int cancelled = 0;
    form.OnCancel = [&cancelled] { ++cancelled; };
    form.open();
    EXPECT_FALSE(Melding()->isVisible()) << "hidden until the first progress text";
    form.ShowProgress(form.Translation().Lookup(u"@MsgZephLogin"_s));
    EXPECT_EQ(Melding()->text(), u"Connexion en cours"_s);
    EXPECT_TRUE(Melding()->isVisible());
    // Hiding and showing again must not count as giving up.
    form.hide();
    form.show();
    EXPECT_EQ(cancelled, 0);

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(form.isVisible());
    // reject on a form already closed by Escape must leave the count at one.
    form.reject(); // not shown: nothing to give up
    EXPECT_EQ(cancelled, 1);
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
        // Set before open because the form takes its texts when shown; reject closes it so the
        // next case opens it afresh.
        settings.Language = c.language;
        form.open();
        EXPECT_EQ(Melding()->text(), c.melding);
        EXPECT_EQ(form.Translation().Lookup(u"@msgastalogin"_s), c.asta);
        form.reject();
    }
}

} // namespace
