// The resident memory of a process with the clock screen up (1024 x 768, a running lot, 500
// price steps done) beside a bare QApplication showing one empty widget of the same size, each
// in a fresh process of its own, on the offscreen platform.
// farbidder_bench_screenmemory            runs both and prints the table
// farbidder_bench_screenmemory screen     (or baseline) prints one process's own figures

#include "display/frmgui.h"
#include "display/klokschermlogic.h"
#include "runninglot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstring>

namespace {

using namespace Qt::StringLiterals;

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

int Measure(int argc, char** argv, bool withScreen)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FARBIDDER_LOG_DIR", QDir::tempPath().toLocal8Bit() + "/farbidder-bench-logs");
    QApplication app(argc, argv);
    farbidder::display::TKlokSchermContext context;
    std::unique_ptr<QWidget> window;
    if (withScreen) {
        farbidder::test::FollowClockOne(context);
        auto screen = std::make_unique<farbidder::display::TfrmGUI>(context);
        screen->resize(1024, 768);
        screen->show();
        farbidder::test::ShowRunningLot(*screen, context);
        farbidder::display::TfrmKloklogic logic(context, *screen);
        for (int step = 0; step < 500; ++step) {
            logic.ShowClockPrice(1, 1000 + step * 5, 5);
            QApplication::processEvents();
        }
        window = std::move(screen);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        window->show();
    }
    QApplication::processEvents();
    std::printf("%s\n", MemoryFigures().constData());
    return 0;
}

// Runs this program again in the given mode and returns what it printed.
QByteArray Child(const char* program, const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(program), {QString::fromLatin1(mode)});
    child.waitForFinished(60000);
    return child.readAllStandardOutput().trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "screen") == 0)
        return Measure(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], "baseline") == 0)
        return Measure(argc, argv, false);
    const QList<QByteArray> screen = Child(argv[0], "screen").split(' ');
    const QList<QByteArray> baseline = Child(argv[0], "baseline").split(' ');
    if (screen.size() != 2 || baseline.size() != 2) {
        std::fprintf(stderr, "a measuring process failed\n");
        return 1;
    }
    std::printf("%-44s %12s %12s\n", "process", "VmRSS kB", "VmHWM kB");
    std::printf("%-44s %12s %12s\n", "clock screen up, running lot, 500 steps",
                screen[0].constData(), screen[1].constData());
    std::printf("%-44s %12s %12s\n", "baseline: QApplication, one empty widget",
                baseline[0].constData(), baseline[1].constData());
    return 0;
}
