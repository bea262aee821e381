#pragma once

#include "client/clockhost.h"
#include "client/loginprocedure.h"
#include "uisupport/widgettranslation.h"
#include "support/timer.h"

#include <QHash>
#include <QMainWindow>
#include <array>
#include <memory>

class QActionGroup;
class QDialog;
class QMenu;
class QPrinter;
class QToolBar;
class QWindow;

namespace farbidder::display {
class TfrmGUI;
}
namespace farbidder::serverdata {
class TdmAsta;
}
namespace farbidder::support {
class TRegInst;
}

namespace farbidder::app {

class IListPageWindows;
class IPrompter;
class TKeyboardFilter;
class TdmKlok;
struct TListPage;

// The program's main window: the clock screen fills it, under a menu and a toolbar with log-in,
// log-out, the clock choice, the list pages and the information box. It reads the command line,
// starts the log-in half a second after it was made, keeps the clock buttons labelled with the
// auctions' names, offers log-in and log-out only when they make sense, and does not close
// while the clock turns. The clock controller reaches it as its IKlokHost, the log-in as its
// ILoginMenus.
class TfrmHoofdScherm : public QMainWindow, public IKlokHost, public ILoginMenus {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds StartDelay{500};
    // Clock numbers the window keeps a name for.
    static constexpr int MaxClock = 30;

    // arguments: the command line after the program name.
    TfrmHoofdScherm(TdmKlok& klok, serverdata::TdmAsta& asta, support::TRegInst& settings,
                    IPrompter& prompter, const QString& fileVersion, const QStringList& arguments,
                    const support::TimerFactory& timers = support::QtTimerFactory(),
                    QWidget* parent = nullptr);
    ~TfrmHoofdScherm() override;

    // Attached once they exist (they are made after the main window): the clock screen becomes
    // the window's central widget. The clock controller must have its screen before the window
    // is shown.
    void SetClockScreen(display::TfrmGUI& screen);
    void SetLoginProcedure(TLoginProcedure& login) { login_ = &login; }
    void SetAboutBox(QDialog& about) { about_ = &about; }
    void SetListPageWindows(IListPageWindows& lists) { lists_ = &lists; }

    // The buyer pressed connect on the log-in form: the window and the controller's messages
    // take the language of the settings, and the caption shows the program's version.
    void TakeLanguage();

    // Ends the program; Terminate() and closing the window raise it.
    std::function<void()> OnTerminate;

    display::TMultiLang& Translation() { return *translation_; }

    // ---- IKlokHost ----
    void Login() override;
    void Logout() override;
    void ShowClockInMenu(int clock, const QByteArray& auctionName) override;
    void MarkClockButton(int clock, bool highlighted) override;
    QString AuctionName(int clock) const override { return names_.value(clock); }
    void ShowWarning(const QString& text, std::function<void()> closed = {}) override;
    // A list page could not be shown.
    void ShowListUnavailable();
    bool IsClockScreenActive() const override;
    void Terminate() override;

    // ---- ILoginMenus ----
    void SetListMenuVisible(bool visible) override;
    void HideClockMenu() override;
    void ResetClockButtons() override;
    void ClearAuctionNames() override { names_.clear(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct ClockCommands {
        QAction* MenuItem;
        QAction* Button;
    };

    QAction* NewAction(const char* name, const QString& text, const QIcon& icon = {});
    QAction* NewClockCommand(const QString& name, int clock, QActionGroup& group);
    void BuildFileMenu();
    void BuildClockMenu();
    void BuildListMenu();
    void BuildToolBar();
    void TakeCommandLine(const QStringList& arguments);
    void UpdateCommands();
    void FocusMoved(QWindow* window);
    void ChooseClock(int clock);
    void CheckClock(int clock);
    const ClockCommands* CommandsOf(int clock) const;
    void OpenList(const TListPage& page);
    void ShowInformation();
    void PageSettings();

    TdmKlok& klok_;
    serverdata::TdmAsta& asta_;
    support::TRegInst& settings_;
    IPrompter& prompter_;
    QString fileVersion_;
    TLoginProcedure* login_ = nullptr;
    QDialog* about_ = nullptr;
    IListPageWindows* lists_ = nullptr;
    std::unique_ptr<display::TMultiLang> translation_;
    std::unique_ptr<support::ITimer> tmrStart_;
    std::unique_ptr<QPrinter> printer_;
    TKeyboardFilter* keyboard_;

    QHash<int, QString> names_;
    // The clock whose menu item is checked; choosing it again changes nothing.
    int checkedClock_ = 1;
    // A clock was available at the last idle pass.
    bool clockWasAvailable_ = false;
    // Of the program's windows, the main window had the focus last.
    bool clockScreenFocused_ = false;

    QMenu* mnuKlokwissel_ = nullptr;
    QMenu* mnuLijsten_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QAction* mnuInloggen_ = nullptr;
    QAction* mnuUitloggen_ = nullptr;
    QAction* tbrBtnInloggen_ = nullptr;
    QAction* tbrBtnUitloggen_ = nullptr;
    std::array<ClockCommands, 2> clocks_{};
};

} // namespace farbidder::app
