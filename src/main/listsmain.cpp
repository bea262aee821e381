// farbidder-lists: the list pages of the buyer's client, each in a browser window of its own. The
// client starts it when the buyer first asks for a page and writes one request per line on its
// input; it ends when that input ends.
#include "listwindow/listpageserver.h"
#include "uisupport/messageboxprompter.h"
#include "support/helpversion.h"
#include "support/inputlines.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

using namespace farbidder;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = support::AnswerHelpOrVersion(
            argc, argv,
            {u"The list pages of the buyer's client farbidder, each in a browser window of its "
             u"own. farbidder starts it and writes one request per line on its standard input; "
             u"it ends when that input ends."_s,
             {},
             {}}))
        return *answered;
    // The browser shares its OpenGL contexts; this must be said before the application object
    // exists. As root, the browser's processes cannot use their sandbox.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"farbidder-lists"_s);
    // The windows belong with the client's on the desktop.
    QGuiApplication::setDesktopFileName(u"farbidder"_s);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    app::TMessageBoxPrompter prompter;
    app::TListPageServer server(prompter);
    server.OnIdle = [](int requests) {
        std::printf("idle %d\n", requests);
        std::fflush(stdout);
    };
    server.OnError = [](const QString& reason) {
        std::fprintf(stderr, "farbidder-lists: %s\n", qUtf8Printable(reason));
    };
    support::TInputLines input(STDIN_FILENO);
    input.OnLine = [&server](const QByteArray& line) { server.Take(line); };
    input.OnError = [&server](const QString& problem) { server.TakeUnreadable(problem); };
    input.OnEnd = [] { QCoreApplication::quit(); };
    return application.exec();
}
