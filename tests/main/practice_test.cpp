// Practice mode: the hall inside the program on a loopback block of its own, a settings store of
// its own, and the whole program logging in to it and buying with the buy key. Each test takes
// its own blocks of 127.0.84.x to 127.0.87.x.
#include "main/practice.h"
#include "common/scriptedprompter.h"
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "qtui/clockscreen.h"
#include "support/settingsstore.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const QStringList kPractice{u"--practice"_s};

TEST(PracticeStartTest, TakesTheNextBlockWhenAPortOfTheFirstIsTaken)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress(u"127.0.84.1"_s), 8527));
    QString error;
    const int blocks[] = {84, 85};
    std::unique_ptr<app::TPractice> practice = app::TPractice::Start(kPractice, error, blocks);
    ASSERT_NE(practice, nullptr) << error.toStdString();
    const hall::THallConfig& config = practice->Hall().Config();
    EXPECT_EQ(config.Central.Address, u"127.0.85.1"_s);
    EXPECT_EQ(practice->Settings().ZephPublicAdres, u"127.0.85.1"_s);
    EXPECT_TRUE(practice->Describe().contains(u"list pages http://127.0.85.1:8080/"_s))
        << practice->Describe().toStdString();
}

TEST(PracticeStartTest, RefusesWhenNoBlockIsFreeOrASlaveIsAsked)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress(u"127.0.84.3"_s), 8528));
    const int takenBlocks[] = {84};
    const int freeBlocks[] = {85};
    const struct {
        QStringList arguments;
        std::span<const int> blocks;
        QString error;
    } cases[] = {
        {kPractice, takenBlocks, u"127.0.84.3:8528"_s},
        {QStringList{u"--practice"_s, u"SLAVE"_s}, freeBlocks, u"slave"_s},
    };
    for (const auto& run : cases) {
        QString error;
        EXPECT_EQ(app::TPractice::Start(run.arguments, error, run.blocks), nullptr);
        EXPECT_TRUE(error.contains(run.error)) << error.toStdString();
    }
}

// "Sauvegarder" on a practice run's log-in form must not reach the buyer's own store.
TEST(PracticeStartTest, KeepsItsSettingsAwayFromTheBuyersStore)
{
    QTemporaryDir home;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QString error;
    const int blocks[] = {86};
    std::unique_ptr<app::TPractice> practice = app::TPractice::Start(kPractice, error, blocks);
    ASSERT_NE(practice, nullptr) << error.toStdString();
    practice->Settings().Save();
    const bool buyersStoreTouched = QDir(support::SettingsStoreRoot()).exists();
    qputenv("XDG_CONFIG_HOME", before);

    EXPECT_FALSE(buyersStoreTouched);
    EXPECT_EQ(practice->Settings().BuyerNetworkid, u"DEMO"_s);
    EXPECT_EQ(practice->Environment().Arguments, QStringList());
}

// The whole program as `farbidder --practice` makes it, with the windows' timers fired by hand:
// it logs in by itself, says it is practice, follows clock 1, the space bar presses for the
// practice buyer on the hall's clock, and the next log-in is automatic only with his password.
TEST(PracticeProgramTest, LogsInByItselfAndBuysWithTheSpaceBar)
{
    QString error;
    const int blocks[] = {87};
    std::unique_ptr<app::TPractice> practice = app::TPractice::Start(kPractice, error, blocks);
    ASSERT_NE(practice, nullptr) << error.toStdString();
    practice->Hall().Log().ToStandardOutput = false;
    QStringList hallLog;
    practice->Hall().Log().OnLine = [&hallLog](const QString& line) { hallLog << line; };

    FakeTimers timers;
    app::TProgramEnvironment environment = practice->Environment();
    environment.Timers = timers.Factory();
    ScriptedPrompter prompter;
    app::TProgram program(practice->Settings(), prompter, environment);
    practice->Attach(program);
    program.Show();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(),
              app::TPractice::Title(practice->Settings().Language));

    // Nobody types: the count-down connects, the progress form's start passes at once.
    QTimer windowTimers;
    QObject::connect(&windowTimers, &QTimer::timeout, [&] {
        for (FakeTimers::Timer* timer : timers.All()) {
            const bool passes = timer->Interval() == app::TfrmStartup::WaitStep ||
                                timer->Interval() == app::TLoginProcedure::StartDelay;
            if (passes && timer->IsActive())
                timer->Fire();
        }
    });
    windowTimers.start(10ms);
    FakeTimers::Timer* start = timers.WithInterval(app::TfrmHoofdScherm::StartDelay);
    ASSERT_NE(start, nullptr);
    start->Fire();
    ASSERT_TRUE(waitUntil([&] { return program.Klok().LoggedIn; }, 15s))
        << prompter.shown.join(u'\n').toStdString();
    EXPECT_TRUE(hallLog.filter(u"log-in of DEMO"_s).size() == 1)
        << hallLog.join(u'\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return program.Screen().GetActiveClock() == 1; }));

    // The buy key held from the moment the clock runs until the hall has the press.
    ASSERT_TRUE(waitUntil([&] { return program.Klok().ClockRunning(); }, 15s));
    const auto key = [&program](QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QCoreApplication::sendEvent(program.MainWindow().windowHandle(), &event);
    };
    key(QEvent::KeyPress);
    EXPECT_TRUE(waitUntil([&] { return !hallLog.filter(u"press of DEMO (DEMO)"_s).isEmpty(); }))
        << hallLog.join(u'\n').toStdString();
    key(QEvent::KeyRelease);
    windowTimers.stop();

    // The next log-in form counts down again, unless the buyer typed another password: that
    // one would be refused over and over.
    app::TfrmStartup& form = program.StartupForm();
    EXPECT_FALSE(practice->Settings().AutoLogin);
    form.show();
    EXPECT_TRUE(practice->Settings().AutoLogin);
    form.hide();
    practice->Settings().LoginPassword = u"MAREE"_s;
    form.show();
    EXPECT_FALSE(practice->Settings().AutoLogin);
    form.hide();
}

} // namespace
} // namespace farbidder::test
