// The installed programs as a shell, a desktop or a service manager meets them: started as
// processes, from outside.
#include "common/eventloop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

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
