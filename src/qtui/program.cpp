/*
 * Builds the client in member order and then wires the parts together: the clock controller gets
 * the screen and the main window as its host, the main window gets the log-in, information box and
 * list pages, and callbacks carry list failures, termination, the dial-up choice and the connect
 * press. The destructor closes connections before any member is destroyed.
 */
#include "qtui/program.h"

#include "qtui/dialupform.h"
#include "qtui/clockscreen.h"
#include "support/reentrancyguard.h"
#include "support/clientsettings.h"
#include "support/versioninfo.h"

#include <QApplication>
#include <QScreen>

namespace farbidder::app {

namespace {

// Takes the environment by value and returns the copy with the settings' language, so the clock
// controller is built in the buyer's language.
TKlokEnvironment InLanguage(TKlokEnvironment environment, int language)
{
    environment.Language = language;
    return environment;
}

} // namespace

TProgram::TProgram(support::TRegInst& settings, IPrompter& prompter,
                   TProgramEnvironment environment)
    : fileVersion_(support::FileVersionText(environment.Klok.ProgramFile)),
      asta_(environment.Timers), klok_(asta_, InLanguage(environment.Klok, settings.Language)),
      dialUp_(dialUpService_, environment.Timers),
      dialUpProcedure_(
          dialUp_,
          [this]() -> std::unique_ptr<support::IDialUpProgress> {
              // The progress window is made only when the dial-up procedure asks for one; its
              // cancel cancels that same procedure, and the returned pointer owns it.
              auto window =
                  std::make_unique<TFrmDialup>([this] { dialUpProcedure_.Cancel(); }, &mainWindow_);
              window->show();
              return window;
          },
          environment.Timers),
      mainWindow_(klok_, asta_, settings, prompter, fileVersion_, environment.Arguments,
                  environment.Timers),
      screen_(new display::TfrmGUI(klok_.Context(), &mainWindow_)),
      connect_(settings, prompter, &mainWindow_),
      startup_(settings, prompter, fileVersion_, environment.Timers, &mainWindow_),
      about_(settings.Language, fileVersion_, prompter, &mainWindow_),
      lists_(environment.ListPagesProgram), forms_(startup_, connect_),
      login_(TLoginParts{klok_, asta_, settings, prompter, forms_, mainWindow_, opener_,
                         mainWindow_.Translation(), &dialUpProcedure_, environment.Timers})
{
#ifndef NDEBUG
    // A debug build stops at a nested event loop or modal box inside a network handler.
    support::InstallReentrancyGuard();
#endif
    // The screen and the log-in exist only after the controller and the main window, so they are
    // attached here; the controller has its screen before Show() is called.
    klok_.SetScreen(*screen_);
    klok_.SetHost(mainWindow_);
    mainWindow_.SetClockScreen(*screen_);
    mainWindow_.SetLoginProcedure(login_);
    mainWindow_.SetAboutBox(about_);
    mainWindow_.SetListPageWindows(lists_);
    lists_.OnFailure = [this](const QString& reason) {
        qWarning("farbidder: list pages: %s", qUtf8Printable(reason));
        mainWindow_.ShowListUnavailable();
    };
    // Closing the main window or Terminate() ends the event loop with exit code 0.
    mainWindow_.OnTerminate = [] { QCoreApplication::exit(0); };

    startup_.ListDialUpEntries = DialUpEntries(dialUp_);
    startup_.OnDialUpEntryChosen = [this](const QString& entry) { login_.DialUpEntry = entry; };
    startup_.OnConnect = [this] { mainWindow_.TakeLanguage(); };
    login_.OnEndProgram = [this] { mainWindow_.Terminate(); };
    // The main window has read the command line.
    slave_ = StartSlaveMode(klok_, login_, settings);
}

TProgram::~TProgram()
{
    // Nothing may arrive for a screen that is going away.
    klok_.StopConnectionMonitor();
    // The body runs while every member still exists; the members are destroyed only afterwards, in
    // reverse order of declaration.
    klok_.Component().CloseAllConnections();
    klok_.LocalClock().CloseAllConnections();
}

void TProgram::Show()
{
    // The whole screen also where no window manager maximises windows (a bare X server).
    if (const QScreen* screen = mainWindow_.screen())
        mainWindow_.setGeometry(screen->availableGeometry());
    mainWindow_.showMaximized();
}

} // namespace farbidder::app
