/*
 * Drives the startup log-in form through its widgets, found by object name, to check password
 * entry, the auto-login count-down, the settings page and what reaches the settings store. The
 * fixture wires the form's callbacks to its own fields (the dial-up entry list, the entries
 * reported as chosen and a connect counter), keeps the settings in a temporary directory and hands
 * the form fake timers, so each count-down step is fired by hand. Each test calls Show before
 * reading widgets, because the form takes its dial-up list and settings choices when it is shown
 * and activated. StoredBytes and Stored read the JSON file the store writes, so tests can check
 * saved values and that no password was written.
 */
#include "qtui/loginform.h"
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "common/scriptedprompter.h"
#include "support/dialup.h"
#include "support/settingsstore.h"
#include "support/clientsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using farbidder::app::TfrmStartup;
using farbidder::support::TRegInst;

namespace {

// Path of the settings file under the temporary store; the unwritable-store test replaces this
// key's folder with a plain file.
const QString kKeyFile = u"/HKEY_CURRENT_USER/Software/Korvane/KESTA/Farbidder.json"_s;

class StartupForm : public ::testing::Test {
protected:
    // The callbacks read the fixture's fields at call time, so a test that changes entries before
    // Show changes what the combo lists.
    StartupForm()
    {
        form.ListDialUpEntries = [this] { return entries; };
        form.OnDialUpEntryChosen = [this](const QString& entry) { chosen << entry; };
        form.OnConnect = [this] { ++connects; };
    }
    // Hides the form so a test that leaves it open does not leave it shown while the members are
    // destroyed.
    ~StartupForm() override { form.hide(); }

    // Shows the form as the log-in does (modal, without blocking the test) over the main
    // window, and lets it become the active window, which lists the dial-up entries.
    void Show()
    {
        // The main window is activated first so the form opens over an active window, as it does
        // at log-in.
        Activate(mainWindow);
        form.open();
        Activate(form);
    }
    static void Activate(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(farbidder::test::waitUntil([&] { return window.isActiveWindow(); }));
    }
    template <typename Widget> Widget* Find(const QString& name) const
    {
        auto* widget = form.findChild<Widget*>(name);
        // EXPECT rather than ASSERT lets the helper return a value; the failure message names the
        // widget that was not found.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    void Click(const QString& button) { Find<QPushButton>(button)->click(); }
    QLineEdit* Password() const { return Find<QLineEdit>(u"edtPassword"_s); }
    QProgressBar* Bar() const { return Find<QProgressBar>(u"prgWaitTime"_s); }
    int Page() const { return Find<QStackedWidget>(u"ntbSetup"_s)->currentIndex(); }
    farbidder::test::FakeTimers::Timer* WaitTimer() const
    {
        // The count-down timer is found by its interval, TfrmStartup::WaitStep; this is null until
        // the form has made that timer.
        return timers.WithInterval(TfrmStartup::WaitStep);
    }
    QByteArray StoredBytes() const
    {
        QFile file(store.path() + kKeyFile);
        // An unreadable or absent file gives empty bytes, which the cancel test uses to tell that
        // the file already exists after Show.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonObject Stored(const QString& name) const
    {
        // Each setting is stored as an object with a type and a value, as the save test checks; a
        // name that was never written yields an empty object.
        return QJsonDocument::fromJson(StoredBytes()).object().value(name).toObject();
    }
    void StartAutoLogin()
    {
        settings.AutoLogin = true;
        settings.LoginPassword = u"FROMCMDLINE"_s;
        Show();
    }

    QWidget mainWindow;
    QTemporaryDir store;
    TRegInst settings{store.path(), [] { return u"192.0.2.7"_s; }};
    farbidder::test::ScriptedPrompter prompter;
    farbidder::test::FakeTimers timers;
    // Members are built in declaration order, so the form is declared after the settings, prompter
    // and timers it takes.
    TfrmStartup form{settings, prompter, u"1.4.3.0"_s, timers.Factory()};
    // By default two entries are listed, so entry index 1 is "Modem B" in the tests below.
    std::optional<QStringList> entries = QStringList{u"Modem A"_s, u"Modem B"_s};
    QStringList chosen;
    int connects = 0;
};

// Both code fields are cut to fifteen characters in upper case, whether typed or pasted: the 26
// letters keep "ABCDEFGHIJKLMNO", and "pasted text is no different" keeps "PASTED TEXT IS ".
TEST_F(StartupForm, CodesAndPasswordAreTypedInUpperCaseAndCutAtFifteen)
{
    Show();
    Click(u"btnChangeSettings"_s);
    for (const QString& name : {u"edtPassword"_s, u"edtclusterid"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto* edit = Find<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, u"abcdefghijklmnopqrstuvwxyz"_s);
        EXPECT_EQ(edit->text(), u"ABCDEFGHIJKLMNO"_s);
        edit->clear();
        edit->insert(u"pasted text is no different"_s);
        EXPECT_EQ(edit->text(), u"PASTED TEXT IS "_s);
    }
    EXPECT_EQ(Password()->echoMode(), QLineEdit::Password);

    // The setting changes after Show, so only the reload done by Cancel can put it in the main
    // page's field, where the same rule turns it into "B2201-A-VERY-LO".
    settings.BuyerNetworkid = u"b2201-a-very-long-id"_s;
    Click(u"cmdCancel"_s);
    EXPECT_EQ(Find<QLineEdit>(u"edtBuyerClusterId"_s)->text(), u"B2201-A-VERY-LO"_s);
}

// Although a password is stored, the field starts empty without auto-login; Annuler rejects the
// form and leaves the stored password as it was.
TEST_F(StartupForm, WithoutAutoLoginThePasswordIsAskedAndAnnulerCancels)
{
    settings.LoginPassword = u"OLD"_s;
    Show();
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Find<QLineEdit>(u"edtBuyerClusterId"_s)->text(), u"2201B"_s);
    EXPECT_TRUE(Password()->text().isEmpty());
    EXPECT_FALSE(Password()->isReadOnly());
    EXPECT_TRUE(Password()->hasFocus());
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(Find<QPushButton>(u"btnChangeSettings"_s)->isEnabled());
    EXPECT_EQ(Find<QLabel>(u"pnlVersie"_s)->text(), u"V1.4.3.0"_s);
    EXPECT_FALSE(WaitTimer() && WaitTimer()->IsActive());

    Click(u"cmdStop"_s);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(settings.LoginPassword, u"OLD"_s);
}

// Return presses the connect button; the typed "secret" is kept as "SECRET", and the buyer id is
// read from the settings at connect time, so the "2201C" set after Show is the one kept.
TEST_F(StartupForm, ConnectKeepsThePasswordAndTheBuyerIdOfThisLogin)
{
    Show();
    QTest::keyClicks(Password(), u"secret"_s);
    settings.BuyerNetworkid = u"2201C"_s;
    QTest::keyClick(Password(), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(settings.LoginPassword, u"SECRET"_s);
    EXPECT_EQ(settings.LoginBuyerId, u"2201C"_s);
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(StoredBytes().contains("SECRET")) << "the password is never stored";
}

// Fourteen fires move the bar to 14 with the form still open; the fifteenth accepts it, connects
// once and clears AutoLogin so the next start does not log in by itself.
TEST_F(StartupForm, AutoLoginCountsDownFifteenStepsAndConnects)
{
    StartAutoLogin();
    EXPECT_EQ(Password()->text(), u"FROMCMDLINE"_s);
    EXPECT_TRUE(Password()->isReadOnly());
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_FALSE(Find<QPushButton>(u"btnChangeSettings"_s)->isEnabled());
    ASSERT_NE(WaitTimer(), nullptr);
    ASSERT_TRUE(WaitTimer()->IsActive());

    for (int step = 1; step < 15; ++step)
        WaitTimer()->Fire();
    EXPECT_EQ(Bar()->value(), 14);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(connects, 0);

    WaitTimer()->Fire();
    EXPECT_FALSE(WaitTimer()->IsActive());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(settings.AutoLogin);
    EXPECT_EQ(settings.LoginPassword, u"FROMCMDLINE"_s);
}

// The first Annuler only returns the form to manual entry, clearing the command-line password; a
// second one, here cmdStop, rejects the form without connecting.
TEST_F(StartupForm, AnnulerStopsTheCountDownAndClearsThePassword)
{
    StartAutoLogin();
    for (int step = 0; step < 5; ++step)
        WaitTimer()->Fire();

    // Escape presses Annuler, as a click does.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(WaitTimer()->IsActive());
    EXPECT_TRUE(form.isVisible()) << "the first Annuler only stops the count-down";
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(Find<QPushButton>(u"btnChangeSettings"_s)->isEnabled());
    EXPECT_TRUE(Password()->text().isEmpty());
    EXPECT_FALSE(Password()->isReadOnly());

    Click(u"cmdStop"_s);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(connects, 0);
}

// A single press of cmdBewaar writes every setting: the checked LAN box as integer 1, English as
// language 2 (French, the starting choice, is 1), and the modem entry as the combo index "1" for
// "Modem B".
TEST_F(StartupForm, SaveWritesEverySettingAtOnce)
{
    settings.LoginPassword = u"TOPSECRET"_s;
    Show();
    Click(u"btnChangeSettings"_s);
    ASSERT_EQ(Page(), 1);
    EXPECT_EQ(Find<QLineEdit>(u"edtclusterid"_s)->text(), u"2201B"_s);
    EXPECT_TRUE(Find<QRadioButton>(u"rbFrench"_s)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(u"cbLan"_s)->isChecked());

    Find<QLineEdit>(u"edtclusterid"_s)->setText(u"b7"_s);
    Find<QCheckBox>(u"cbLan"_s)->setChecked(true);
    Find<QCheckBox>(u"chUseDialup"_s)->click();
    Find<QComboBox>(u"cbDialUpConnections"_s)->setCurrentIndex(1);
    Find<QRadioButton>(u"rbEnglish"_s)->click();
    Click(u"cmdBewaar"_s);

    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Find<QLineEdit>(u"edtBuyerClusterId"_s)->text(), u"B7"_s);
    EXPECT_EQ(chosen.last(), u"Modem B"_s);
    auto expect = [&](const QString& name, const QString& type, const QJsonValue& value) {
        EXPECT_EQ(Stored(name), (QJsonObject{{u"type"_s, type}, {u"value"_s, value}}))
            << name.toStdString();
    };
    expect(u"LAN_BUYER"_s, u"integer"_s, 1);
    expect(u"LANGUAGE"_s, u"integer"_s, 2);
    expect(u"BuyerNetworkid"_s, u"string"_s, u"B7"_s);
    expect(u"USE_DIALUPCONNECTION"_s, u"string"_s, u"1"_s);
    expect(u"USE_MODEMENTRY"_s, u"string"_s, u"1"_s);
    expect(u"USE_MODEM"_s, u"string"_s, u"0"_s);
    expect(u"ZEPH_NETWORKID"_s, u"string"_s, u"8919PM74"_s);
    EXPECT_FALSE(StoredBytes().contains("TOPSECRET"));
    EXPECT_EQ(form.windowTitle(), u"Settings"_s) << "the form is shown again in English";
}

// Cancel throws away the edits and the English preview, so the stored bytes, the settings and the
// French caption all stay as they were.
TEST_F(StartupForm, CancelOnTheSettingsPageWritesNothing)
{
    Show();
    const QByteArray before = StoredBytes();
    ASSERT_FALSE(before.isEmpty());

    Click(u"btnChangeSettings"_s);
    Find<QLineEdit>(u"edtclusterid"_s)->setText(u"OTHER"_s);
    Find<QCheckBox>(u"cbLan"_s)->setChecked(true);
    Find<QRadioButton>(u"rbEnglish"_s)->click();
    Click(u"cmdCancel"_s);

    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(StoredBytes(), before);
    EXPECT_EQ(settings.BuyerNetworkid, u"2201B"_s);
    EXPECT_FALSE(settings.LanBuyer);
    EXPECT_EQ(settings.Language, 1);
    EXPECT_EQ(Find<QPushButton>(u"cmdStart"_s)->text(), u"Connecter"_s);

    Click(u"btnChangeSettings"_s);
    EXPECT_EQ(Find<QLineEdit>(u"edtclusterid"_s)->text(), u"2201B"_s);
    EXPECT_FALSE(Find<QCheckBox>(u"cbLan"_s)->isChecked());
}

// With no entries the save stores "-1"; on the next Show, with one entry listed, nothing is
// selected and an empty entry name is reported once.
TEST_F(StartupForm, SavingWithoutDialUpEntriesStoresMinusOneAndSelectsNothingNextTime)
{
    entries = QStringList();
    Show();
    Click(u"btnChangeSettings"_s);
    Click(u"cmdBewaar"_s);
    EXPECT_EQ(Stored(u"USE_MODEMENTRY"_s).value(u"value"_s), u"-1"_s);

    entries = QStringList{u"Modem A"_s};
    form.hide();
    chosen.clear();
    Show();
    EXPECT_EQ(Find<QComboBox>(u"cbDialUpConnections"_s)->currentIndex(), -1);
    EXPECT_EQ(chosen, QStringList{QString()});
}

// The stored entry index "1" selects "Modem B" and reports it at once; any later change in the
// combo is reported too, and unticking dial-up disables the combo.
TEST_F(StartupForm, ActivationTakesTheDialUpChoiceFromTheSettings)
{
    settings.UseDialupConnection = u"1"_s;
    settings.UseModemEntry = u"1"_s;
    Show();
    auto* combo = Find<QComboBox>(u"cbDialUpConnections"_s);
    EXPECT_TRUE(Find<QCheckBox>(u"chUseDialup"_s)->isChecked());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->currentText(), u"Modem B"_s);
    EXPECT_EQ(chosen.last(), u"Modem B"_s);

    combo->setCurrentIndex(0);
    EXPECT_EQ(chosen.last(), u"Modem A"_s);
    Find<QCheckBox>(u"chUseDialup"_s)->click();
    EXPECT_FALSE(combo->isEnabled());

    // Without a dial-up component the first entry is taken.
    form.hide();
    form.ListDialUpEntries = nullptr;
    Show();
    EXPECT_EQ(settings.UseModemEntry, u"0"_s);
}

// A phone book of two entries, or one that cannot be read.
class PhoneBook final : public farbidder::support::IDialUpBackend {
public:
    // The names are filled whatever error is set; with error 5 the form still lists nothing, so a
    // nonzero result counts as a failed listing.
    int ListEntries(QStringList& names) override
    {
        names = {u"Modem A"_s, u"Modem B"_s};
        return error;
    }
    int ListActiveConnections(QList<farbidder::support::TDialUpConnection>&) override { return 0; }
    int CheckEntry(const QString&) override { return 0; }
    int Dial(const QString&, QString&, const Notify&) override { return 0; }
    void HangUp(const QString&) override {}
    QString ErrorText(int) const override { return {}; }

    int error = 0;
};

// DialUpEntries adapts a TDialUp into the form's listing callback; when the listing fails, the
// combo is emptied and the stored entry goes back to "0".
TEST_F(StartupForm, TheDialUpComponentListsItsEntries)
{
    PhoneBook phoneBook;
    farbidder::support::TDialUp dialUp(phoneBook, timers.Factory());
    form.ListDialUpEntries = farbidder::app::DialUpEntries(dialUp);
    settings.UseModemEntry = u"1"_s;
    Show();
    auto* combo = Find<QComboBox>(u"cbDialUpConnections"_s);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(chosen.last(), u"Modem B"_s);

    phoneBook.error = 5;
    form.hide();
    Show();
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(settings.UseModemEntry, u"0"_s);
}

// The radio buttons only preview captions: French renames the save button while the LAN box keeps
// its English text, and German leaves the save button's caption empty.
TEST_F(StartupForm, TheLanguageButtonsPreviewTheFormAndTheSettingChoosesIt)
{
    settings.Language = 2;
    Show();
    EXPECT_EQ(form.windowTitle(), u"Settings"_s);
    EXPECT_EQ(Find<QLabel>(u"Label5"_s)->text(), u"Password"_s);
    EXPECT_EQ(Find<QPushButton>(u"cmdStart"_s)->text(), u"Connect"_s);

    Click(u"btnChangeSettings"_s);
    EXPECT_TRUE(Find<QRadioButton>(u"rbEnglish"_s)->isChecked());
    Find<QRadioButton>(u"rbFrench"_s)->click();
    EXPECT_EQ(Find<QPushButton>(u"cmdBewaar"_s)->text(), u"Sauvegarder"_s);
    EXPECT_EQ(Find<QCheckBox>(u"cbLan"_s)->text(), u"Connect through the LAN"_s);
    Find<QRadioButton>(u"rbGerman"_s)->click();
    EXPECT_TRUE(Find<QPushButton>(u"cmdBewaar"_s)->text().isEmpty()) << "the third column is empty";
}

// Replacing the key's folder with a file makes the save fail; the error reaches the prompter once,
// and the form returns to page 0 and stays open.
TEST_F(StartupForm, ASettingsStoreThatCannotBeWrittenIsReportedAndTheFormGoesOn)
{
    Show();
    // The key's folder turns into a file: the store can no longer make the key.
    const QString folder = store.path() + u"/HKEY_CURRENT_USER/Software/Korvane/KESTA"_s;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Click(u"btnChangeSettings"_s);
    Click(u"cmdBewaar"_s);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].startsWith(u"error: "_s)) << prompter.shown[0].toStdString();
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
