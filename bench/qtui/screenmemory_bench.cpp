// The resident memory of a process with the clock screen up (1024 x 768, a running lot, 500
// price steps done): the screen alone, and the screen under the clock controller TdmKlok with
// its protocol components, engine and data-server module (no line open); beside them a bare
// QApplication showing one empty widget of the same size. Each in a fresh process of its own,
// on the offscreen platform.
// farbidder_bench_screenmemory                    runs the three and prints the table
// farbidder_bench_screenmemory client|screen|baseline   prints one process's own figures

#include "benchhost.h"
#include "qtui/clockscreen.h"
#include "client/clockscreenlogic.h"
#include "runninglot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using farbidder::display::TfrmGUI;
using farbidder::display::TKlokSchermContext;

// "VmRSS" and "VmHWM" of /proc/self/status, in kB.
QByteArray MemoryFigures()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return "? ?";
    QByteArray rss = "?";
    QByteArray peak = "?";
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "VmRSS:")
            rss = words[1];
        else if (words.size() >= 2 && words[0] == "VmHWM:")
            peak = words[1];
    }
    return rss + ' ' + peak;
}

// The screen at 1024 x 768 in a running lot, after 500 steps of the clock.
void RunClock(TfrmGUI& screen, farbidder::display::TfrmKloklogic& logic)
{
    screen.resize(1024, 768);
    screen.show();
    farbidder::test::ShowRunningLot(screen);
    for (int step = 0; step < 500; ++step) {
        logic.ShowClockPrice(1, 1000 + step * 5, 5);
        QApplication::processEvents();
    }
}

int Measure(int argc, char** argv, const QByteArray& mode)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir logs;
    qputenv("FARBIDDER_LOG_DIR", logs.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (mode == "client") {
        farbidder::serverdata::TdmAsta asta;
        farbidder::app::TKlokEnvironment environment = farbidder::app::TKlokEnvironment::System();
        environment.Engine.LogDirectory = logs.path();
        farbidder::app::TdmKlok klok(asta, environment);
        TfrmGUI screen(klok.Context());
        farbidder::test::BenchHost host(klok);
        klok.SetHost(host);
        klok.SetScreen(screen);
        farbidder::test::FollowClockOne(klok.Context());
        RunClock(screen, klok.Logic());
        std::printf("%s\n", MemoryFigures().constData());
    } else if (mode == "screen") {
        TKlokSchermContext context;
        farbidder::test::FollowClockOne(context);
        TfrmGUI screen(context);
        farbidder::display::TfrmKloklogic logic(context, screen);
        RunClock(screen, logic);
        std::printf("%s\n", MemoryFigures().constData());
    } else {
        QWidget window;
        window.resize(1024, 768);
        window.show();
        QApplication::processEvents();
        std::printf("%s\n", MemoryFigures().constData());
    }
    return 0;
}

// Runs this program again in the given mode and returns its two figures.
QList<QByteArray> Child(const char* program, const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(program), {QString::fromLatin1(mode)});
    child.waitForFinished(60000);
    return child.readAllStandardOutput().trimmed().split(' ');
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
        return Measure(argc, argv, argv[1]);
    const std::pair<const char*, const char*> rows[] = {
        {"client", "clock controller and screen, running lot"},
        {"screen", "clock screen alone, running lot"},
        {"baseline", "baseline: QApplication, one empty widget"},
    };
    std::printf("%-44s %12s %12s\n", "process", "VmRSS kB", "VmHWM kB");
    for (const auto& [mode, title] : rows) {
        const QList<QByteArray> figures = Child(argv[0], mode);
        if (figures.size() != 2) {
            std::fprintf(stderr, "the %s process failed\n", mode);
            return 1;
        }
        std::printf("%-44s %12s %12s\n", title, figures[0].constData(), figures[1].constData());
    }
    return 0;
}
