// The installed programs as a shell, a desktop or a service manager meets them: started as
// processes, from outside.
#include "common/eventloop.h"
#include "support/helpversion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <vector>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

// Every program answers --help and --version on the standard output and ends with 0, on a
// console without any display: Qt's X11 platform is asked for, so a program that touched the
// window system would end in the platform plugin instead.
TEST(ProgramsAnswer, HelpAndVersionWithoutADisplay)
{
    struct Case {
        const char* program;
        QString option;
        QStringList says;
    };
    const QString version = u"1.4.3.0"_s;
    const QStringList clientArguments{u"[slave]"_s,
                                      u"[clusterid=ID]"_s,
                                      u"[auctioncode=CODE]"_s,
                                      u"[password=PASSWORD]"_s,
                                      u"[astaip=ADDRESS]"_s,
                                      u"[qmxlog]"_s,
                                      u"[raw]"_s,
                                      u"--practice"_s};
    const Case cases[] = {
        {FARBIDDER_PROGRAM, u"--version"_s, {u"farbidder "_s + version + u'\n'}},
        {FARBIDDER_PROGRAM, u"--help"_s, QStringList{u"Usage: farbidder "_s} + clientArguments},
        {FARBIDDER_PROGRAM, u"-h"_s, {u"Usage: farbidder "_s}},
        {FARBIDDER_LISTS, u"--help"_s, {u"Usage: farbidder-lists "_s}},
        {FARBIDDER_LISTS, u"--version"_s, {u"farbidder-lists "_s + version + u'\n'}},
        {FARBIDDER_HALL, u"--help"_s, {u"Usage: farbidder-hall "_s, u"--admin"_s}},
        {FARBIDDER_HALL, u"--version"_s, {u"farbidder-hall "_s + version + u'\n'}},
        {FARBIDDER_WIRE, u"--help"_s, {u"usage: farbidder-wire "_s}},
        {FARBIDDER_WIRE, u"--version"_s, {u"farbidder-wire "_s + version + u'\n'}},
    };
    QProcessEnvironment console = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        console.remove(QString::fromLatin1(name));
    console.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ' ' + c.option.toStdString());
        QProcess program;
        program.setProcessEnvironment(console);
        program.start(QString::fromLocal8Bit(c.program), {c.option});
        ASSERT_TRUE(program.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        for (const QString& text : c.says) {
            EXPECT_TRUE(out.contains(text)) << text.toStdString() << " not in:\n"
                                            << out.toStdString();
        }
        if (c.option == u"--version"_s) {
            EXPECT_EQ(out, c.says[0]);
        }
    }
}

// The client's own arguments are never taken for a question: they go on to the program as
// before.
TEST(ProgramsAnswer, NothingWhenNeitherIsAsked)
{
    for (const QStringList& arguments :
         {QStringList{}, QStringList{u"slave"_s, u"auctioncode=zq"_s, u"password=-h"_s},
          QStringList{u"CLUSTERID=--help"_s, u"QMXLOG"_s, u"RAW"_s, u"--practice"_s},
          QStringList{u"-platform"_s, u"offscreen"_s, u"--versions"_s, u"help"_s}}) {
        std::vector<QByteArray> bytes{"farbidder"};
        for (const QString& argument : arguments)
            bytes.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& argument : bytes)
            argv.push_back(argument.data());
        EXPECT_EQ(support::AnswerHelpOrVersion(static_cast<int>(argv.size()), argv.data(), {}),
                  std::nullopt)
            << arguments.join(u' ').toStdString();
    }
}

// The client holds the buyer's password in its memory: a crash must not write that memory to a
// core file, however the user's limits allow them.
TEST(ClientProcess, WritesNoCoreDumpWhenItCrashes)
{
    QTemporaryDir dir;
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    environment.insert(u"FARBIDDER_LOG_DIR"_s, dir.filePath(u"log"_s));
    client.setProcessEnvironment(environment);
    client.setWorkingDirectory(dir.path());
    client.setChildProcessModifier([] {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
    });
    client.start(QStringLiteral(FARBIDDER_PROGRAM), {});
    ASSERT_TRUE(client.waitForStarted());

    QFile limits(u"/proc/%1/limits"_s.arg(client.processId()));
    const auto coreLimit = [&] {
        limits.open(QIODevice::ReadOnly);
        const QString text = QString::fromLatin1(limits.readAll());
        limits.close();
        const qsizetype at = text.indexOf(u"Max core file size"_s);
        return text.mid(at, text.indexOf(u'\n', at) - at).simplified();
    };
    const QString none = u"Max core file size 0 0 bytes"_s;
    waitUntil([&] { return coreLimit() == none; }, std::chrono::milliseconds(10000));
    EXPECT_EQ(coreLimit(), none);

    ::kill(static_cast<pid_t>(client.processId()), SIGABRT);
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(QDir(dir.path()).entryList({u"core*"_s}, QDir::Files), QStringList{});
}

} // namespace
} // namespace farbidder::test
