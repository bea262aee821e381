// farbidder-hall: the auction hall on one machine, for running the buyer's client without the
// auction system.
#include "hall/hall.h"
#include "support/helpversion.h"
#include "support/inputlines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace farbidder::hall;
using namespace Qt::StringLiterals;

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM stop the hall from the event loop, so every server closes cleanly.
void StopOnSignals(THall& hall)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [&hall] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        hall.Log().Write("hall", u"stopping on a signal"_s);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool ReadAdminAddress(const QString& text, TAdminConfig& admin)
{
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    const int port = colon < 0 ? 0 : text.sliced(colon + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535 || QHostAddress(text.first(colon)).isNull())
        return false;
    admin.Address = text.first(colon);
    admin.Port = port;
    return true;
}

// Admin commands typed on the standard input, one per line. Without a console (or once it
// closes) the hall goes on without one.
void ReadConsole(THall& hall)
{
    // A line this long is not a command.
    constexpr qsizetype kLongestCommand = 4096;
    auto* console = new farbidder::support::TInputLines(STDIN_FILENO, kLongestCommand, qApp);
    console->OnLine = [&hall](const QByteArray& bytes) {
        const QString line = QString::fromUtf8(bytes);
        if (!line.trimmed().isEmpty())
            std::fputs((hall.Execute(line).trimmed() + u'\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
    };
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt's own event dispatcher keeps its socket notifiers in a hash; GLib's walks a list at
    // every change, which a gateway with a thousand buyers' lines pays at every message.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    const QCommandLineOption configOption(QStringList{u"c"_s, u"config"_s},
                                          u"Read the configuration from <file> (JSON)."_s,
                                          u"file"_s);
    const QCommandLineOption adminOption(
        QStringList{u"a"_s, u"admin"_s},
        u"Take admin commands over TCP on <address:port> (a loopback address)."_s,
        u"address:port"_s);
    const farbidder::support::TProgramHelp help{
        u"The auction hall on one machine: central system (port 8527), a gateway engine per "
        u"clock (port 8528), data server (port 9000), list pages (HTTP), floor buyers, and the "
        u"hall display of what a slave clock relays (multicast port 8350).\n"
        u"Admin commands are read from the standard input (type 'help') and, with --admin, "
        u"from a TCP port of this machine, one command a line, one line back each."_s,
        {},
        {configOption, adminOption}};
    if (const std::optional<int> answered =
            farbidder::support::AnswerHelpOrVersion(argc, argv, help))
        return *answered;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"farbidder-hall"_s);
    QCommandLineParser parser;
    parser.addOptions(help.Options);
    parser.process(app);

    THallConfig config = DefaultHallConfig();
    QString error;
    if (parser.isSet(configOption) && !LoadHallConfig(parser.value(configOption), config, error)) {
        std::fprintf(stderr, "farbidder-hall: %s\n", error.toUtf8().constData());
        return 2;
    }
    if (parser.isSet(adminOption) && !ReadAdminAddress(parser.value(adminOption), config.Admin)) {
        std::fprintf(stderr, "farbidder-hall: --admin wants address:port, not '%s'\n",
                     parser.value(adminOption).toUtf8().constData());
        return 2;
    }
    THall hall(std::move(config));
    hall.OnQuit = [] { QCoreApplication::quit(); };
    if (!hall.Start(error)) {
        std::fprintf(stderr, "farbidder-hall: %s\n", error.toUtf8().constData());
        return 1;
    }
    StopOnSignals(hall);
    ReadConsole(hall);
    const int result = QCoreApplication::exec();
    hall.Stop();
    hall.Log().Write("hall", u"stopped"_s);
    return result;
}
