#include "client/instancelock.h"
#include "client/startupchecks.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using farbidder::app::TSingleInstanceLock;

namespace {

// Every test has a lock name of its own, so the tests run side by side and never meet a real
// copy of the program.
QString LockName()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return u"test-"_s + QString::fromLatin1(test->name()) + u'-' +
           QString::number(QCoreApplication::applicationPid());
}

// The lock files stay after their copies (as they should); the tests' own go afterwards.
class SingleInstance : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(TSingleInstanceLock(LockName()).Path()); }
};

// One starting copy of the program, in a process of its own.
class Copy {
public:
    explicit Copy(const QString& lock, const QStringList& extra = {})
    {
        process_.setProgram(QString::fromLatin1(FARBIDDER_LOCK_HOLDER));
        process_.setArguments(QStringList{lock} + extra);
        process_.start();
        EXPECT_TRUE(process_.waitForStarted());
    }
    ~Copy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // The first line the copy printed.
    QString Said()
    {
        if (!process_.canReadLine())
            process_.waitForReadyRead(10000);
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // The lines the copy wrote to its standard error.
    QStringList Complained()
    {
        process_.waitForFinished(10000);
        return QString::fromUtf8(process_.readAllStandardError()).split(u'\n');
    }
    int ExitCode()
    {
        EXPECT_TRUE(process_.waitForFinished(10000));
        return process_.exitCode();
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    void End()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    void KillHard()
    {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

TEST_F(SingleInstance, ASecondCopyIsToldAndEndsWhileTheFirstRunsOn)
{
    Copy first(LockName());
    ASSERT_EQ(first.Said(), u"locked"_s);

    Copy second(LockName());
    EXPECT_EQ(second.Said(), u"error: Farbidder already started, it can only run once !"_s);
    EXPECT_EQ(second.ExitCode(), 3);
    // Started from a terminal or a service, the box alone may be seen by nobody.
    EXPECT_TRUE(second.Complained().contains(
        u"farbidder: Farbidder already started, it can only run once !"_s));
    EXPECT_TRUE(first.Running());

    first.End();
    Copy third(LockName());
    EXPECT_EQ(third.Said(), u"locked"_s);
}

TEST_F(SingleInstance, ACrashedCopyNeverBlocksTheNextStart)
{
    Copy first(LockName());
    ASSERT_EQ(first.Said(), u"locked"_s);
    first.KillHard();

    Copy next(LockName());
    EXPECT_EQ(next.Said(), u"locked"_s);
}

TEST_F(SingleInstance, AProgramStartedByACopyDoesNotHoldTheLock)
{
    Copy first(LockName(), {u"--spawn"_s});
    ASSERT_EQ(first.Said(), u"locked"_s);
    const qint64 child = first.Said().toLongLong();
    ASSERT_GT(child, 0);
    EXPECT_EQ(first.ExitCode(), 0);

    TSingleInstanceLock lock(LockName());
    EXPECT_TRUE(lock.Acquire()) << lock.Error().toStdString();
    ::kill(static_cast<pid_t>(child), SIGKILL);
}

// A lock any local user can take would let one user keep another's client from starting.
TEST_F(SingleInstance, AnotherLocalUserCannotKeepAUserOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    Copy other(LockName(), {u"--hostile"_s, QString::number(::getuid())});
    ASSERT_EQ(other.Said(), u"squatting"_s);

    TSingleInstanceLock lock(LockName());
    EXPECT_TRUE(lock.Acquire()) << lock.Error().toStdString();
    other.End();
}

TEST_F(SingleInstance, WithinOneProcessTheLockIsHeldUntilReleased)
{
    TSingleInstanceLock first(LockName());
    TSingleInstanceLock second(LockName());
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(first.Acquire()) << "taking it again is harmless";
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.Error().isEmpty());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

TEST(ScreenSize, AtLeast1024By768)
{
    struct Case {
        QSize screen;
        bool enough;
    };
    for (const Case& c : {Case{{1024, 768}, true}, Case{{1024, 767}, false},
                          Case{{1023, 768}, false}, Case{{1920, 1080}, true}}) {
        SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
        EXPECT_EQ(farbidder::app::ScreenLargeEnough(c.screen), c.enough);
    }
}

} // namespace
