// The small dialogs: the yes/no question and the about box.
#include "qtui/aboutbox.h"
#include "uisupport/yesnodialog.h"
#include "common/scriptedprompter.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::app::TAboutBox;
using farbidder::app::TDialog_frm;

namespace {

// AskYesNo blocks inside the modal dialog, so a zero-delay timer reads the dialog and presses a
// button by object name; Ok_btn must give true and Cancel_btn false.
TEST(YesNoDialog, AsksWithTheCaptionsGivenAndAnswersWithTheButtonPressed)
{
    struct Case {
        const char* button;
        bool answer;
    };
    for (const Case& c : {Case{"Ok_btn", true}, Case{"Cancel_btn", false}}) {
        SCOPED_TRACE(c.button);
        QStringList seen;
        // Runs inside the dialog's own modal loop, as a buyer's click would.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TDialog_frm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The message, the Yes caption and the No caption are collected in that order, which
            // is the order the final check expects.
            seen << dialog->findChild<QLabel*>(u"lblMessage"_s)->text()
                 << dialog->YesButton()->text() << dialog->NoButton()->text();
            EXPECT_TRUE(dialog->YesButton()->isDefault());
            EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
            dialog->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        });
        const bool answer = farbidder::app::AskYesNo(
            nullptr, u"There's a new version, do you want to update?"_s, {u"Oui"_s, u"Non"_s});
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seen, (QStringList{u"There's a new version, do you want to update?"_s, u"Oui"_s,
                                     u"Non"_s}));
    }
}

// The version is added to the product label only while the box is open and removed when OK closes
// it; two rounds show that the second opening does not add it twice.
TEST(AboutBox, ShowsTheFileVersionAfterTheProductNameOnlyWhileShown)
{
    farbidder::test::ScriptedPrompter prompter;
    TAboutBox box(2, u"1.4.3.0"_s, prompter);
    auto* name = box.findChild<QLabel*>(u"ProductName"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(box.windowTitle(), u"About"_s) << "English is column 1";

    for (int time = 0; time < 2; ++time) {
        box.open();
        EXPECT_EQ(name->text(), u"Farbidder 1.4.3.0"_s);
        box.findChild<QPushButton*>(u"OKButton"_s)->click();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(name->text(), u"Farbidder"_s);
    }
    // Opening and closing with a valid language sends nothing to the prompter.
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// Language 5 lies beyond the box's word list: it is reported once as information, and the OK
// caption keeps its default text.
TEST(AboutBox, ALanguageBeyondTheWordListIsRefusedAndKeepsTheTexts)
{
    farbidder::test::ScriptedPrompter prompter;
    TAboutBox box(5, u"1.4.3.0"_s, prompter);
    EXPECT_EQ(box.findChild<QPushButton*>(u"OKButton"_s)->text(), u"OK"_s);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].startsWith(u"information: Value must not be higher than"_s));
}

} // namespace
