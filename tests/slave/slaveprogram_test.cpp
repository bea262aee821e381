// The program itself as a slave clock: started with the command line a hall would give it, it
// logs in by itself and runs a whole sale with nobody at the screen, repeating the clock to the
// hall's display.
#include "client/slaverelay.h"
#include "common/eventloop.h"
#include "common/quickhall.h"
#include "hall/hall.h"
#include "protocol/multicastloopback.h"
#include "support/clientsettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

QString Address(int n)
{
    return u"127.0.61.%1"_s.arg(n + 1);
}

// The program sends to the hall's groups without naming an interface: they must be routed over
// the loopback interface, never out to a network.
bool HallGroupsStayOnLoopback(const QByteArray& group, QString& whyNot)
{
    const auto route = [&] {
        QProcess ip;
        ip.start(u"ip"_s, {u"route"_s, u"get"_s, QString::fromLatin1(group)});
        ip.waitForFinished(5000);
        return QString::fromLatin1(ip.readAllStandardOutput());
    };
    if (!route().contains(u"dev lo"_s))
        QProcess::execute(u"ip"_s, {u"route"_s, u"add"_s, u"224.0.0.0/4"_s, u"dev"_s, u"lo"_s});
    if (route().contains(u"dev lo"_s))
        return true;
    whyNot = u"multicast to %1 is not routed over the loopback interface (as root: ip route add "
             u"224.0.0.0/4 dev lo)"_s.arg(QString::fromLatin1(group));
    return false;
}

// What the hall's log says of the display of hall clock 1.
QStringList Shown(const QStringList& log, const QString& what)
{
    return log.filter(u"display 2201C1: "_s + what);
}

TEST(SlaveProgram, LogsInByItselfAndRunsAWholeSaleUnattended)
{
    const app::TSlaveHallGroups groups;
    QByteArray noMulticast;
    QString notRouted;
    if (!EnsureLoopbackMulticast(groups.Clock1, noMulticast))
        GTEST_SKIP() << noMulticast.constData();
    if (!HallGroupsStayOnLoopback(groups.Clock1, notRouted))
        GTEST_SKIP() << notRouted.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile catalogue(dir.filePath(u"lots.txt"_s));
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    catalogue.write(CatalogueLine(1, "D", 101, 900) + CatalogueLine(1, "DM", 102, 900) +
                    CatalogueLine(1, "D", 103, 900) + CatalogueLine(2, "D", 201, 900));
    catalogue.close();
    hall::THallConfig config = QuickHallConfig(Address, catalogue.fileName());
    config.Central.MulticastGroup.clear();
    config.Display.Interface = Address(6);
    config.Floor = {3, 1.0, 7};
    // The sale waits for the slave: it opens once the slave has logged in.
    config.Commands = {u"close 1"_s, u"close 2"_s};
    hall::THall hall(config);
    hall.Log().ToStandardOutput = qEnvironmentVariableIsSet("HALL_TEST_LOG");
    QStringList log;
    hall.Log().OnLine = [&log](const QString& line) { log << line; };
    QString error;
    ASSERT_TRUE(hall.Start(error)) << error.toStdString();

    // The settings a hall's slave machine keeps: where the central system is.
    const QString configHome = dir.filePath(u"config"_s);
    support::TRegInst settings(configHome + u"/farbidder/registry"_s, [] { return QString(); });
    settings.ZephNetworkId = QString::fromLatin1(config.Central.NetworkId);
    settings.ZephPublicAdres = config.Central.Address;
    settings.ZephPrivateAdres = config.Central.Address;
    settings.Save();
    QFile screens(dir.filePath(u"screens.json"_s));
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    screens.write(R"({"screens":[{"name":"hall","x":0,"y":0,"width":1280,"height":1024,)"
                  R"("logicalDpi":96,"logicalDpiScaleFactor":1.0,"dpr":1}]})");
    screens.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + screens.fileName());
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
    // Its single-instance lock too: a copy already running for this user keeps his.
    environment.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    environment.insert(u"FARBIDDER_LOG_DIR"_s, dir.filePath(u"log"_s));
    environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(FARBIDDER_PROGRAM),
                  {u"slave"_s, u"auctioncode=XY"_s, u"clusterid=ACH1001"_s, u"password=maree"_s,
                   u"astaip="_s + config.DataServer.Address});
    ASSERT_TRUE(program.waitForStarted());

    const auto logged = [&](const QString& text) { return !log.filter(text).isEmpty(); };
    // The program's start (its browser engine included) is slow on a busy machine.
    waitUntil([&] { return logged(u"log-in of ACH1001"_s); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(logged(u"log-in of ACH1001 (version 1040300) accepted"_s))
        << program.readAll().toStdString() << log.join(u'\n').toStdString();
    const qsizetype loggedIn = log.size();
    hall.Execute(u"reopen 1"_s);
    EXPECT_TRUE(
        waitUntil([&] { return !log.mid(loggedIn).filter(u"clock 1: auction closed"_s).isEmpty(); },
                  std::chrono::milliseconds(60000)));
    waitUntil([&] { return Shown(log, u"buyer info"_s).size() >= 2 * 3; },
              std::chrono::milliseconds(3000));
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();

    // Every lot of the sale reached the hall's display, from its start to its buyer.
    for (const char* lot : {"101", "102", "103"})
        EXPECT_GE(Shown(log, u"current lot: clock 1, %1#"_s.arg(QLatin1String(lot))).size(), 1)
            << lot;
    // The test hall sells a lot within a few hundred milliseconds: a lot's start ("no buyer")
    // may still wait for the multicast when its winner replaces it.
    EXPECT_GE(Shown(log, u"buyer info: clock 1, no buyer"_s).size(), 1);
    EXPECT_GE(Shown(log, u"buyer info: clock 1, 50"_s).size() +
                  Shown(log, u"buyer info: clock 1, MINPRICE"_s).size(),
              3);
    EXPECT_GT(Shown(log, u"price: clock 1, "_s).size(), 3);
    EXPECT_TRUE(log.filter(u"display 2201C2: "_s).isEmpty());
    // The display may have shown the whole sale before the closing reaches the slave.
    EXPECT_TRUE(waitUntil([&] { return logged(u"ACH1001 moves from clock 1 to clock 0"_s); }))
        << "the slave lets the central system know it left the closed clock";

    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
}

} // namespace
} // namespace farbidder::test
