#include "qtui/mainwindow.h"

#include "client/commandline.h"
#include "uisupport/keyboardfilter.h"
#include "client/clockcontroller.h"
#include "client/listpages.h"
#include "client/listpagewindows.h"
#include "uisupport/logo.h"
#include "client/prompter.h"
#include "uisupport/toolbaricons.h"
#include "uisupport/wordlists.h"
#include "devices/buykey.h"
#include "qtui/clockscreen.h"
#include "serverdata/dataservermodule.h"
#include "support/clientsettings.h"
#include "support/webaddress.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QToolBar>
#include <QWindow>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kMinimumSize(812, 612);
constexpr QSize kNormalSize(1024, 768);

} // namespace

TfrmHoofdScherm::TfrmHoofdScherm(TdmKlok& klok, serverdata::TdmAsta& asta,
                                 support::TRegInst& settings, IPrompter& prompter,
                                 const QString& fileVersion, const QStringList& arguments,
                                 const support::TimerFactory& timers, QWidget* parent)
    : QMainWindow(parent), klok_(klok), asta_(asta), settings_(settings), prompter_(prompter),
      fileVersion_(fileVersion), tmrStart_(timers()), keyboard_(new TKeyboardFilter(this))
{
    setObjectName(u"frmHoofdScherm"_s);
    setWindowIcon(ApplicationIcon());
    setMinimumSize(kMinimumSize);
    resize(kNormalSize);
    BuildFileMenu();
    BuildClockMenu();
    BuildListMenu();
    menuBar()->setObjectName(u"mnuHoofdMenu"_s);
    QMenu* help = menuBar()->addMenu(u"Aide"_s);
    help->setObjectName(u"mnuHelp"_s);
    QAction* info = NewAction("mnuInfo", u"&Info"_s);
    connect(info, &QAction::triggered, this, &TfrmHoofdScherm::ShowInformation);
    help->addAction(info);
    BuildToolBar();

    translation_ = NewTranslation(this, u"frm_hoofdscherm"_s, prompter_);
    translation_->SetActiveLanguage(settings_.Language - 1);
    setWindowTitle(u"FARBIDDER"_s);

    klok_.Component().CloseAllConnections();
    klok_.Component().SetLocalAddress({});
    settings_.AutoConnectSteps = 15;
    TakeCommandLine(arguments);

    // The buy key's filter is installed after ours, so it runs first; ours lets the buy key
    // through anyway.
    keyboard_->Install();
    devices::InstallBuyKey();
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfrmHoofdScherm::UpdateCommands);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TfrmHoofdScherm::FocusMoved);
    tmrStart_->OnTimeout = [this] {
        tmrStart_->Stop();
        Login();
    };
    tmrStart_->Start(StartDelay);
    klok_.LoggedIn = false;
}

TfrmHoofdScherm::~TfrmHoofdScherm() = default;

QAction* TfrmHoofdScherm::NewAction(const char* name, const QString& text, const QIcon& icon)
{
    auto* action = new QAction(icon, text, this);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void TfrmHoofdScherm::BuildFileMenu()
{
    QMenu* file = menuBar()->addMenu(u"Fichier"_s);
    file->setObjectName(u"mnuBestand"_s);
    mnuInloggen_ = NewAction("mnuInloggen", u"Connecter"_s);
    mnuUitloggen_ = NewAction("mnuUitloggen", u"Déconnecter"_s);
    connect(mnuInloggen_, &QAction::triggered, this, &TfrmHoofdScherm::Login);
    connect(mnuUitloggen_, &QAction::triggered, this, &TfrmHoofdScherm::Logout);
    file->addAction(mnuInloggen_);
    file->addAction(mnuUitloggen_);
    file->addSeparator();
    // Printing and its page settings are not offered: both items stay hidden.
    QAction* print = NewAction("mnuAfdrukken", u"Imprimer"_s);
    print->setShortcut(QKeySequence(u"Ctrl+P"_s));
    print->setVisible(false);
    QAction* pageSettings = NewAction("mnuPaginaInstelling", u"Configuration page"_s);
    pageSettings->setVisible(false);
    connect(pageSettings, &QAction::triggered, this, &TfrmHoofdScherm::PageSettings);
    file->addAction(print);
    file->addAction(pageSettings);
    file->addSeparator()->setVisible(false);
    QAction* close = NewAction("mnuSluiten", u"Fermer"_s);
    connect(close, &QAction::triggered, this, &QWidget::close);
    file->addAction(close);
}

void TfrmHoofdScherm::BuildListMenu()
{
    mnuLijsten_ = menuBar()->addMenu(u"Liste"_s);
    mnuLijsten_->setObjectName(u"mnuLijsten"_s);
    for (const TListPage& page : ListPages()) {
        QAction* item = NewAction(page.MenuItem.toLatin1().constData(), page.Title);
        connect(item, &QAction::triggered, this, [this, &page] { OpenList(page); });
        // The summary of average prices is not offered.
        item->setVisible(page.MenuItem != u"Rcapitulatifdesprixmoyen1"_s);
        mnuLijsten_->addAction(item);
    }
}

void TfrmHoofdScherm::BuildToolBar()
{
    toolBar_ = addToolBar(u"ToolBar1"_s);
    toolBar_->setObjectName(u"ToolBar1"_s);
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbrBtnInloggen_ = NewAction("tbrBtnInloggen", u"Connecter"_s, LoginIcon());
    tbrBtnUitloggen_ = NewAction("tbrBtnUitloggen", u"Déconnecter"_s, LogoutIcon());
    connect(tbrBtnInloggen_, &QAction::triggered, this, &TfrmHoofdScherm::Login);
    connect(tbrBtnUitloggen_, &QAction::triggered, this, &TfrmHoofdScherm::Logout);
    toolBar_->addAction(tbrBtnInloggen_);
    toolBar_->addAction(tbrBtnUitloggen_);
    toolBar_->addSeparator();
    auto* buttons = new QActionGroup(this);
    for (int clock : {1, 2}) {
        QAction* button = NewClockCommand(u"tbrBtnKlok%1"_s.arg(clock), clock, *buttons);
        button->setIcon(ClockButtonIcon(clock, false));
        toolBar_->addAction(button);
        clocks_[static_cast<size_t>(clock - 1)].Button = button;
    }
    toolBar_->addSeparator();
    QAction* help = NewAction("tbrBtnHelp", {}, InformationIcon());
    connect(help, &QAction::triggered, this, &TfrmHoofdScherm::ShowInformation);
    toolBar_->addAction(help);
}

void TfrmHoofdScherm::TakeCommandLine(const QStringList& arguments)
{
    ApplyCommandLine(arguments, settings_);
    if (!settings_.Slave)
        return;
    // The application's title shows in every window's caption.
    QGuiApplication::setApplicationDisplayName(ApplicationTitle(settings_));
    mnuKlokwissel_->menuAction()->setVisible(false);
    clocks_[0].Button->setEnabled(false);
    clocks_[1].Button->setVisible(false);
}

void TfrmHoofdScherm::SetClockScreen(display::TfrmGUI& screen)
{
    setCentralWidget(&screen);
}

void TfrmHoofdScherm::TakeLanguage()
{
    // The controller's messages follow too (the log-in's refusals, the yes/no buttons).
    klok_.Words().SetActiveLanguage(settings_.Language - 1);
    translation_->SetActiveLanguage(settings_.Language - 1);
    setWindowTitle(windowTitle() + u' ' + fileVersion_);
    mnuLijsten_->setTitle(translation_->Lookup(u"@lists"_s));
}

void TfrmHoofdScherm::showEvent(QShowEvent* event)
{
    klok_.Logic().Screen().ResetStatusPanels();
    QMainWindow::showEvent(event);
}

// Closing logs the buyer out first; while the clock of the lot turns the window stays. The
// program ends once the log-out is done (after its pause, when FarbidderLogout was sent).
void TfrmHoofdScherm::closeEvent(QCloseEvent* event)
{
    if (klok_.ClockRunning()) {
        event->ignore();
        return;
    }
    event->accept();
    klok_.Logic().Screen().ScreenClosing();
    if (login_) {
        login_->Logout([this] { Terminate(); });
        return;
    }
    klok_.StopConnectionMonitor();
    klok_.Component().CloseAllConnections();
    Terminate();
}

// The idle pass: runs whenever the event loop is about to wait.
void TfrmHoofdScherm::UpdateCommands()
{
    const auto& clocks = klok_.Context().Clocks;
    const bool available = clocks[1].Available || clocks[2].Available;
    if (clockWasAvailable_ && !available) {
        klok_.Logic().ClearLots();
        klok_.Logic().Screen().SetActiveClock(0);
    }
    clockWasAvailable_ = available;
    const bool connected = login_ && login_->Connected();
    const bool mayLogOut = connected && !klok_.ClockRunning();
    for (QAction* command : {mnuInloggen_, tbrBtnInloggen_})
        command->setEnabled(!connected);
    for (QAction* command : {mnuUitloggen_, tbrBtnUitloggen_})
        command->setEnabled(mayLogOut);
}

void TfrmHoofdScherm::Login()
{
    if (login_)
        login_->Login();
}

void TfrmHoofdScherm::Logout()
{
    if (login_)
        login_->Logout();
}

void TfrmHoofdScherm::ShowWarning(const QString& text, std::function<void()> closed)
{
    prompter_.ShowLater(TPromptKind::Warning, text, std::move(closed));
}

// The clock screen is what the buyer looks at when, of the program's windows, the main window had
// the focus last: a dialog, list page or information box in front of it counts, another
// application does not (the buyer glancing at his mail has not left the clock).
bool TfrmHoofdScherm::IsClockScreenActive() const
{
    return clockScreenFocused_ && !QApplication::activeModalWidget();
}

void TfrmHoofdScherm::FocusMoved(QWindow* window)
{
    // Nothing of ours has the focus while another application has it; a menu that opens keeps
    // the focus where it was.
    if (window && window->type() != Qt::Popup)
        clockScreenFocused_ = window == windowHandle();
}

void TfrmHoofdScherm::Terminate()
{
    if (OnTerminate)
        OnTerminate();
}

void TfrmHoofdScherm::SetListMenuVisible(bool visible)
{
    mnuLijsten_->menuAction()->setVisible(visible);
}

void TfrmHoofdScherm::OpenList(const TListPage& page)
{
    if (settings_.Slave)
        return;
    // Without a data server there is no list server to ask.
    if (asta_.ListBaseUrl().isEmpty()) {
        ShowListUnavailable();
        return;
    }
    const auto& clocks = klok_.Context().Clocks;
    const QString address =
        ListPageAddress(asta_.ListBaseUrl(), QString::fromLatin1(clocks[1].Slot.BuyerId),
                        QString::fromLatin1(clocks[2].Slot.BuyerId), settings_.Language, page);
    // The address comes from the data server: a local file or a script is never asked for.
    if (!support::WebAddress(address)) {
        prompter_.Warning(translation_->Lookup(u"@msgNoListAvailable"_s) + u"\r\n"_s +
                          translation_->Lookup(u"@msgListNotWeb"_s) + u' ' + asta_.ListBaseUrl());
        return;
    }
    if (!lists_ || !lists_->Open({page.Title, address, false, settings_.Language}))
        ShowListUnavailable();
}

void TfrmHoofdScherm::ShowListUnavailable()
{
    prompter_.Warning(translation_->Lookup(u"@msgNoListAvailable"_s));
}

// The information box takes the focus, so a space bar pressed meanwhile must not buy: the buy
// key is off while it is up, and afterwards follows the line again (which may have changed
// meanwhile). Not while the buy key is held.
void TfrmHoofdScherm::ShowInformation()
{
    if (!about_ || klok_.Engine().DrukStatus() != engine::TDrukKnopState::dsReleased)
        return;
    display::TfrmKloklogic& logic = klok_.Logic();
    logic.HoldBuyKey(true);
    about_->exec();
    logic.HoldBuyKey(false);
}

void TfrmHoofdScherm::PageSettings()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    QPageSetupDialog(printer_.get(), this).exec();
}

} // namespace farbidder::app
