// The hall's board in a real run: found by its serial number or a configured path, looked for
// again while it is missing, and read as an input device of the kernel.
#include "common/eventloop.h"
#include "devices/evdevboard.h"
#include "devices/buttonboard48.h"
#include "hall/uinputboard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using devices::THallBoardDevice;

// The input devices as the system lists them: one folder per device, its serial number in
// device/uniq.
class InputListing {
public:
    void Add(const QString& device, const QByteArray& uniq)
    {
        ASSERT_TRUE(QDir().mkpath(Sys() + u'/' + device + u"/device"_s));
        if (uniq.isNull())
            return;
        QFile file(Sys() + u'/' + device + u"/device/uniq"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(uniq);
    }
    QString Sys() const { return dir_.path() + u"/sys"_s; }
    QString Dev() const { return dir_.path() + u"/dev"_s; }

private:
    QTemporaryDir dir_;
};

TEST(BoardDevice, TheBoardIsFoundByItsSerialNumber)
{
    InputListing listing;
    listing.Add(u"event2"_s, {});
    listing.Add(u"event3"_s, "1385\n");
    listing.Add(u"event4"_s, "0385\n");
    listing.Add(u"event5"_s, "385");
    EXPECT_EQ(devices::FindBoardDevice(385, listing.Sys(), listing.Dev()),
              listing.Dev() + u"/event4"_s);
    EXPECT_EQ(devices::FindBoardDevice(7, listing.Sys(), listing.Dev()), QString());
    EXPECT_EQ(devices::FindBoardDevice(385, listing.Sys() + u"/none"_s, listing.Dev()), QString());
}

TEST(BoardDevice, AMissingBoardIsLookedForAgainNowAndThenAndEachProblemToldOnce)
{
    InputListing listing;
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    THallBoardDevice device(385, {}, [&now] { return now; });
    device.SysInput = listing.Sys();
    device.DevInput = listing.Dev();
    QStringList problems;
    device.OnProblem = [&](const QString& problem) { problems << problem; };
    QByteArray states(4, 'x');

    device.FillButtonStates(states);
    EXPECT_EQ(states, "0000");
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(u"serial number 385"_s));

    // Plugged in now, but not looked for until the interval has passed.
    listing.Add(u"event6"_s, "385");
    ASSERT_TRUE(QDir().mkpath(listing.Dev()));
    QFile notADevice(listing.Dev() + u"/event6"_s);
    ASSERT_TRUE(notADevice.open(QIODevice::WriteOnly));
    now += THallBoardDevice::RetryInterval - std::chrono::milliseconds(10);
    device.FillButtonStates(states);
    EXPECT_EQ(problems.size(), 1);
    now += std::chrono::milliseconds(10);
    device.FillButtonStates(states);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[1].contains(u"not an input device"_s)) << problems[1].toStdString();
    now += THallBoardDevice::RetryInterval;
    device.FillButtonStates(states);
    EXPECT_EQ(problems.size(), 2) << "the same problem is told once";
    EXPECT_EQ(states, "0000");
}

// A board of the kernel, as the program reads it from FARBIDDER_BOARD_DEVICE.
TEST(BoardDevice, AKernelInputBoardFeedsTheBoardComponent)
{
    hall::TUinputBoard kernelBoard(48);
    if (!kernelBoard.WhyNot().isEmpty())
        GTEST_SKIP() << kernelBoard.WhyNot().toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(kernelBoard.DevicePath()); }));
    qputenv(THallBoardDevice::DeviceVariable, kernelBoard.DevicePath().toLocal8Bit());
    devices::TQMX_48DI board(THallBoardDevice::FromEnvironment(385));
    qunsetenv(THallBoardDevice::DeviceVariable);
    board.ActieveBanken = QByteArray(48, '1');
    QList<int> desks;
    board.OnKoop = [&](devices::TQMX_48DI&, int desk) { desks << desk; };
    board.SetPressMode(1);
    board.Poll(); // opens the device

    kernelBoard.Set(3, true);
    kernelBoard.Set(48, true);
    kernelBoard.Set(48, false); // pressed and let go between two polls still counts
    ASSERT_TRUE(waitUntil([&] {
        board.Poll();
        return board.AantalGedrukt() == 2;
    }));
    EXPECT_EQ(board.ButtonStates().indexOf('1'), 2);
    EXPECT_EQ(board.ButtonStates().lastIndexOf('1'), 47);
    EXPECT_TRUE(desks.contains(3) || desks.contains(48));
    kernelBoard.Set(3, false);
    board.Poll();
    EXPECT_EQ(board.AantalGedrukt(), 0);
}

} // namespace
} // namespace farbidder::test
