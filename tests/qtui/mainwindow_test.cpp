// The main window: the clock buttons and menu, the command line, the keyboard, the active window,
// the information box, and against the hall the choice of clock, the idle rule and closing.
#include "client/commandline.h"
#include "uisupport/keyboardfilter.h"
#include "uisupport/toolbaricons.h"
#include "common/eventloop.h"
#include "engine/buykeyvalues.h"
#include "loginrig.h"
#include "protocol/gatewayroutes.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWindow>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using engine::TDrukKnopState;

QAction* Command(const QWidget& window, const QString& name)
{
    auto* action = window.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name.toStdString();
    return action;
}

// What the event loop says each time it is about to wait: the window's idle pass runs.
void IdlePass()
{
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
}

QImage Picture(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage();
}

// What the desktop does when the buyer turns to another application: none of our windows is
// active, none has the focus.
void AnotherApplicationTakesTheFocus()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(nullptr);
    QT_WARNING_POP
    emit qGuiApp->focusWindowChanged(nullptr);
}

void Activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
}

TEST(MainWindow, AClockCarriesItsAuctionNameOnceInItsMenuItemAndButtonHint)
{
    LoginRig client;
    client.klok.LoggedIn = true; // clocks are offered only to a session
    app::TfrmHoofdScherm& window = client.window;
    QAction* item = Command(window, u"mnuKlok1"_s);
    QAction* button = Command(window, u"tbrBtnKlok1"_s);

    window.ShowClockInMenu(1, "Criee de Kesta - cadran 1");
    window.ShowClockInMenu(1, "Criee de Kesta - matin");
    EXPECT_EQ(item->text(), u"Kesta[Criee de Kesta - matin]"_s);
    EXPECT_EQ(item->toolTip(), u"Kesta[Criee de Kesta - matin]"_s);
    EXPECT_EQ(button->toolTip(), u"CDK[Criee de Kesta - matin]"_s);
    EXPECT_EQ(button->text(), u"Kesta"_s);
    EXPECT_EQ(window.AuctionName(1), u"Criee de Kesta - matin"_s);
    // The first clock offered is followed.
    EXPECT_EQ(client.screen.ActiveClock, 1);

    // The second clock appears when it is offered; the followed one stays.
    EXPECT_FALSE(Command(window, u"mnuKlok2"_s)->isVisible());
    window.ShowClockInMenu(2, "Fish & Co");
    EXPECT_TRUE(Command(window, u"mnuKlok2"_s)->isVisible());
    EXPECT_TRUE(Command(window, u"tbrBtnKlok2"_s)->isVisible());
    EXPECT_EQ(Command(window, u"mnuKlok2"_s)->text(), u"Kesta[Fish && Co]"_s);
    EXPECT_EQ(client.screen.ActiveClock, 1);

    // Only clocks 1 to 30 have a name.
    window.ShowClockInMenu(30, "Criee 30");
    EXPECT_EQ(window.AuctionName(30), u"Criee 30"_s);
    EXPECT_THROW(window.ShowClockInMenu(31, "Criee 31"), app::EKlokError);
    EXPECT_THROW(window.ShowClockInMenu(0, "Criee 0"), app::EKlokError);
    EXPECT_TRUE(window.AuctionName(31).isEmpty());

    // The log-out forgets the names; the buttons get their normal picture again.
    window.MarkClockButton(1, true);
    EXPECT_EQ(Picture(button->icon()), Picture(app::ClockButtonIcon(1, true)));
    EXPECT_NE(Picture(button->icon()), Picture(app::ClockButtonIcon(1, false)));
    ASSERT_TRUE(client.LogOut());
    EXPECT_TRUE(window.AuctionName(1).isEmpty());
    EXPECT_EQ(Picture(button->icon()), Picture(app::ClockButtonIcon(1, false)));
}

// Connect on the log-in form: the window and the controller's messages in the language of the
// settings, the caption with the version.
TEST(MainWindow, TakesTheLanguageOfTheSettingsAtConnect)
{
    LoginRig client;
    EXPECT_EQ(Command(client.window, u"mnuInloggen"_s)->text(), u"Connecter"_s);
    client.settings.Language = 2;
    client.window.TakeLanguage();
    EXPECT_EQ(client.window.windowTitle(), u"Farbidder 1.4.3.0"_s);
    EXPECT_EQ(Command(client.window, u"mnuInloggen"_s)->text(), u"Log&in"_s);
    EXPECT_EQ(Command(client.window, u"tbrBtnHelp"_s)->toolTip(), u"Farbidder information"_s);
    EXPECT_EQ(client.window.findChild<QMenu*>(u"mnuLijsten"_s)->title(), u"Lists"_s);
    EXPECT_EQ(client.klok.Text(u"@msgWrongPassword"_s), u"(Wrong password)"_s);
}

TEST(CommandLine, EveryArgumentCountsInUpperCase)
{
    QTemporaryDir store;
    support::TRegInst settings(store.path(), [] { return QString(); });
    app::ApplyCommandLine({u"slave"_s, u"auctioncode=zq"_s, u"password=maree"_s,
                           u"clusterid=ach1002"_s, u"astaip=10.0.0.9"_s, u"QMXLOG"_s, u"other=1"_s},
                          settings);
    EXPECT_TRUE(settings.Slave);
    EXPECT_TRUE(settings.AutoLogin);
    EXPECT_EQ(settings.AuctionCode, u"ZQ"_s);
    EXPECT_EQ(settings.HallClockNumber(), 1);
    EXPECT_EQ(settings.LoginPassword, u"MAREE"_s);
    EXPECT_EQ(settings.BuyerNetworkid, u"ACH1002"_s);
    EXPECT_EQ(settings.AstaIp, u"10.0.0.9"_s);
    EXPECT_EQ(app::ApplicationTitle(settings), u"CADRAN ESCLAVE"_s);

    // A word that only holds "slave", or a key "slave=", is no slave clock.
    app::ApplyCommandLine({u"slaves"_s, u"slave=1"_s, u"auctioncode=DI"_s}, settings);
    EXPECT_FALSE(settings.Slave);
    EXPECT_FALSE(settings.AutoLogin);
    EXPECT_EQ(settings.HallClockNumber(), 2);
    EXPECT_EQ(app::ApplicationTitle(settings), u"FARBIDDER"_s);
}

TEST(MainWindow, ASlaveClockOffersNoClockChoiceAndNoLists)
{
    LoginRig client({}, {u"slave"_s, u"auctioncode=xy"_s});
    app::TfrmHoofdScherm& window = client.window;
    EXPECT_FALSE(window.findChild<QMenu*>(u"mnuKlokwissel"_s)->menuAction()->isVisible());
    EXPECT_FALSE(Command(window, u"tbrBtnKlok1"_s)->isEnabled());
    EXPECT_FALSE(Command(window, u"tbrBtnKlok2"_s)->isVisible());
    client.klok.LoggedIn = true; // clocks are offered only to a session
    window.ShowClockInMenu(2, "Criee");
    EXPECT_FALSE(Command(window, u"tbrBtnKlok2"_s)->isVisible());
    EXPECT_EQ(client.screen.ActiveClock, 2);
    Command(window, u"mnulist_apport"_s)->trigger();
    EXPECT_TRUE(client.prompter.shown.isEmpty());
    QGuiApplication::setApplicationDisplayName({});
}

// Sees the key events that reach a window.
class KeyWindow : public QWidget {
public:
    QStringList Keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { Keys << u"press %1"_s.arg(event->key()); }
    void keyReleaseEvent(QKeyEvent* event) override { Keys << u"release %1"_s.arg(event->key()); }
};

// Shift on its own and keys let go while Alt is held never reach a window; the buy key always
// reaches the buy key, with Shift (buy everything) or Alt held, even when the main window's filter
// runs before the buy key's.
TEST(MainWindow, TheKeyboardFilterNeverHoldsBackTheBuyKey)
{
    LoginRig client;
    app::TKeyboardFilter first;
    first.Install();
    KeyWindow target;
    ASSERT_NO_FATAL_FAILURE(Activate(target));
    QStringList states;
    engine::TBuyKeyValues& values = engine::BuyKeyValues();
    values.KeyArmed = true;
    values.BuyBlocked = false;
    const auto engineCallback = values.Callback;
    values.Callback = [&states](quint16, TDrukKnopState state) {
        states << QString::number(static_cast<int>(state));
    };
    const auto send = [&target](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(target.windowHandle(), &event);
    };

    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    send(QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier);
    send(QEvent::KeyRelease, Qt::Key_Space, Qt::ShiftModifier | Qt::AltModifier);
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    send(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier);
    send(QEvent::KeyRelease, Qt::Key_A, Qt::AltModifier);
    send(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier);
    send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    values.Callback = engineCallback;

    EXPECT_EQ(states,
              (QStringList{QString::number(static_cast<int>(TDrukKnopState::dspressedAll)),
                           QString::number(static_cast<int>(TDrukKnopState::dsReleasedAll))}));
    EXPECT_EQ(target.Keys,
              (QStringList{u"press %1"_s.arg(Qt::Key_Space), u"release %1"_s.arg(Qt::Key_Space),
                           u"press %1"_s.arg(Qt::Key_A), u"release %1"_s.arg(Qt::Key_A)}));
}

// Another window of the program in front counts; another application does not.
TEST(MainWindow, TheClockScreenIsActiveWithoutAnotherWindowOfOursInFront)
{
    LoginRig client;
    ASSERT_NO_FATAL_FAILURE(Activate(client.window));
    EXPECT_TRUE(client.window.IsClockScreenActive());
    AnotherApplicationTakesTheFocus();
    EXPECT_TRUE(client.window.IsClockScreenActive());

    QDialog dialog(&client.window);
    dialog.open();
    ASSERT_NO_FATAL_FAILURE(Activate(dialog));
    EXPECT_FALSE(client.window.IsClockScreenActive());
    AnotherApplicationTakesTheFocus();
    EXPECT_FALSE(client.window.IsClockScreenActive());
    dialog.close();

    QWidget listPage;
    ASSERT_NO_FATAL_FAILURE(Activate(listPage));
    EXPECT_FALSE(client.window.IsClockScreenActive());
    ASSERT_NO_FATAL_FAILURE(Activate(client.window));
    EXPECT_TRUE(client.window.IsClockScreenActive());
}

// Stands in for the information box: the line may change while it is up; it notes the buy key
// then and closes at once.
class InformationBox : public QDialog {
public:
    QList<quint16> KeysWhileUp;
    app::TdmKlok* Klok = nullptr;
    int LineWhileUp = -1; // the line quality measured while the box is up; -1: none

protected:
    void showEvent(QShowEvent* event) override
    {
        if (LineWhileUp >= 0)
            Klok->Logic().ShowConnectionQuality(LineWhileUp);
        KeysWhileUp << Klok->Engine().DrukToets();
        QDialog::showEvent(event);
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// The box takes the focus: the buy key is off while it is up, whatever the line does meanwhile,
// and follows the line afterwards.
TEST(MainWindow, TheInformationBoxSwitchesTheBuyKeyOffWhileItIsUp)
{
    LoginRig client;
    InformationBox box;
    box.Klok = &client.klok;
    client.window.SetAboutBox(box);
    const struct {
        int before;
        int whileUp;
        quint16 keyAfter;
    } cases[] = {{1, -1, 32}, {4, -1, 0}, {4, 1, 32}, {1, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.whileUp);
        for (const char* command : {"tbrBtnHelp", "mnuInfo"}) {
            client.klok.Logic().ShowConnectionQuality(c.before);
            box.LineWhileUp = c.whileUp;
            box.KeysWhileUp.clear();
            Command(client.window, QString::fromLatin1(command))->trigger();
            EXPECT_EQ(box.KeysWhileUp, QList<quint16>{0}) << command;
            EXPECT_EQ(client.klok.Engine().DrukToets(), c.keyAfter) << command;
        }
    }
    client.klok.Logic().ShowConnectionQuality(1);
}

class MainWindowHallTest : public LoginHallTest {};

// Choosing the clock already followed sends nothing; the other one is followed through the
// central system and its gateway.
TEST_F(MainWindowHallTest, TheClockMenuFollowsTheOtherClock)
{
    Configure(28);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    auto client = NewClient();
    client->forms.Passwords = {u"MAREE"_s};
    ASSERT_TRUE(client->LogIn());
    const auto gatewayLine = [&client] {
        const messaging::TQMXConnectionInfo* line =
            client->klok.Component().Connections().ConnectionByName(
                protocol::kGatewayConnectionName);
        return line ? line->NetworkAddress : QByteArray();
    };
    ASSERT_TRUE(waitUntil([&] {
        return client->klok.Context().Clocks[2].Available && gatewayLine() == Address(block_, 1);
    }));
    const auto moves = [this] { return HallLog(u"ACH1001 moves"_s); };
    ASSERT_EQ(moves().size(), 1);

    Command(client->window, u"mnuKlok1"_s)->trigger();
    Command(client->window, u"tbrBtnKlok1"_s)->trigger();
    pumpFor(200ms);
    EXPECT_EQ(moves().size(), 1);

    Command(client->window, u"mnuKlok2"_s)->trigger();
    EXPECT_TRUE(waitUntil([&] { return moves().size() == 2; }));
    EXPECT_TRUE(moves().constLast().endsWith(u"from clock 1 to clock 2"_s));
    EXPECT_EQ(client->screen.ActiveClock, 2);
    EXPECT_TRUE(Command(client->window, u"tbrBtnKlok2"_s)->isChecked());
    EXPECT_TRUE(waitUntil([&] { return gatewayLine() == Address(block_, 2); }));
}

// Log-in only while not logged in, log-out only while the clock stands still; the window does not
// close while the clock turns, and closing logs out first.
TEST_F(MainWindowHallTest, CommandsAndClosingFollowTheClock)
{
    Configure(29);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    auto client = NewClient();
    app::TfrmHoofdScherm& window = client->window;
    int terminated = 0;
    window.OnTerminate = [&terminated] { ++terminated; };
    IdlePass();
    EXPECT_TRUE(Command(window, u"mnuInloggen"_s)->isEnabled());
    EXPECT_FALSE(Command(window, u"tbrBtnUitloggen"_s)->isEnabled());

    client->forms.Passwords = {u"MAREE"_s};
    ASSERT_TRUE(client->LogIn());
    ASSERT_TRUE(waitUntil([&] { return client->klok.ClockRunning(); }, 15s));
    IdlePass();
    EXPECT_FALSE(Command(window, u"tbrBtnInloggen"_s)->isEnabled());
    EXPECT_FALSE(Command(window, u"mnuUitloggen"_s)->isEnabled());
    EXPECT_FALSE(window.close());
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(logouts_, 0);

    ASSERT_TRUE(waitUntil([&] { return !client->klok.ClockRunning(); }, 15s));
    IdlePass();
    EXPECT_TRUE(Command(window, u"tbrBtnUitloggen"_s)->isEnabled());
    EXPECT_FALSE(Command(window, u"mnuInloggen"_s)->isEnabled());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(waitUntil([&] { return terminated == 1; }));
    EXPECT_TRUE(waitUntil([this] { return logouts_ == 1; }));
    EXPECT_FALSE(client->klok.LoggedIn);
    IdlePass();
    EXPECT_TRUE(Command(window, u"mnuInloggen"_s)->isEnabled());
}

} // namespace
} // namespace farbidder::test
