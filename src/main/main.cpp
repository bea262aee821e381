// farbidder: the off-site buyer's client of the fish auction clock.
#include "client/commandline.h"
#include "client/coredumps.h"
#include "client/instancelock.h"
#include "main/practice.h"
#include "qtui/program.h"
#include "uisupport/messageboxprompter.h"
#include "client/startupchecks.h"
#include "main/startupreport.h"
#include "support/clientsettings.h"

#include <QApplication>
#include <cstdio>
#include <optional>

using namespace farbidder;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    // Before any window system is asked for: they answer on a console without a display.
    if (const std::optional<int> answered =
            support::AnswerHelpOrVersion(argc, argv, app::ClientHelp()))
        return *answered;
    // Before anything holds a secret.
    app::KeepMemoryOutOfCoreDumps();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"farbidder"_s);
    // The program runs until its main window closes; the list pages are another program's
    // windows and end with it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    app::ReportFirstPaints();

    app::TMessageBoxPrompter prompter;
    app::TSingleInstanceLock lock;
    if (!app::ClaimSingleInstance(lock, prompter))
        return EXIT_FAILURE;
    // Too small a screen: the windows are still made, and the program ends as soon as its
    // event loop runs.
    if (!app::CheckScreenSize(prompter))
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);

    // A practice run brings its own hall and settings; the buyer's stored ones stay untouched.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    std::unique_ptr<app::TPractice> practice;
    if (app::IsPracticeRun(arguments)) {
        QString error;
        practice = app::TPractice::Start(arguments, error);
        if (!practice) {
            std::fprintf(stderr, "farbidder: %s\n", qUtf8Printable(error));
            return EXIT_FAILURE;
        }
        std::fputs(qUtf8Printable(practice->Describe()), stdout);
        std::fflush(stdout);
    }
    std::optional<support::TRegInst> stored;
    support::TRegInst& settings = practice ? practice->Settings() : stored.emplace();
    if (!settings.LoadProblem.isEmpty())
        prompter.Warning(settings.LoadProblem);

    app::TProgramEnvironment environment;
    if (practice)
        environment = practice->Environment();
    else
        environment.Arguments = arguments;
    app::TProgram program(settings, prompter, std::move(environment));
    if (practice)
        practice->Attach(program);
    prompter.YesNoCaptions = [&program] {
        return app::TYesNoCaptions{program.Klok().Text(u"@Yes"_s), program.Klok().Text(u"@No"_s)};
    };
    program.Show();
    try {
        return application.exec();
    } catch (const std::exception& error) {
        // An error that reaches the event loop ends the program.
        std::fprintf(stderr, "farbidder: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
