#pragma once

#include "qtui/aboutbox.h"
#include "qtui/progressform.h"
#include "qtui/mainwindow.h"
#include "qtui/loginform.h"
#include "client/clockcontroller.h"
#include "client/listpagesprocess.h"
#include "qtui/loginforms.h"
#include "client/loginprocedure.h"
#include "client/slaverelay.h"
#include "uisupport/desktopurlopener.h"
#include "serverdata/dataservermodule.h"
#include "support/dialupprocedure.h"
#include "support/nmdialup.h"

#include <QStringList>

namespace farbidder::app {

class IPrompter;

// What the program is started with; tests and a practice run give their own.
struct TProgramEnvironment {
    // The command line after the program name.
    QStringList Arguments;
    // The clock controller's; its language is taken from the settings.
    TKlokEnvironment Klok = TKlokEnvironment::System();
    // The windows' timers: the log-in's start, the count-down, the progress form's waits.
    support::TimerFactory Timers = support::QtTimerFactory();
    // The program that shows the list pages.
    QString ListPagesProgram = TListPagesProcess::DefaultProgram();
};

// The buyer's client, every module and window made in the order they depend on each other: the
// data-server module, the clock controller, the main window, the clock screen inside it, the
// progress form, the log-in form, the information box, and the log-in that joins them. Half a
// second after it was made the main window starts the log-in. The settings object is the
// caller's, so a run may use a store of its own.
class TProgram {
public:
    TProgram(support::TRegInst& settings, IPrompter& prompter, TProgramEnvironment environment);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Shows the main window, maximised.
    void Show();

    TdmKlok& Klok() { return klok_; }
    serverdata::TdmAsta& Asta() { return asta_; }
    TfrmHoofdScherm& MainWindow() { return mainWindow_; }
    display::TfrmGUI& Screen() { return *screen_; }
    TfrmStartup& StartupForm() { return startup_; }
    TfrmConnect& ConnectForm() { return connect_; }

private:
    QString fileVersion_;
    serverdata::TdmAsta asta_;
    TdmKlok klok_;
    display::DesktopUrlOpener opener_;
    support::TNetworkManagerDialUp dialUpService_;
    support::TDialUp dialUp_;
    support::TDialUpProcedure dialUpProcedure_;
    TfrmHoofdScherm mainWindow_;
    display::TfrmGUI* screen_;
    TfrmConnect connect_;
    TfrmStartup startup_;
    TAboutBox about_;
    TListPagesProcess lists_;
    TLoginForms forms_;
    TLoginProcedure login_;
    // Slave mode only.
    std::unique_ptr<TSlaveRelay> slave_;
};

} // namespace farbidder::app
