/*
 * Tests the evdev board reader by writing raw input_event records into a non-blocking pipe that
 * the board reads as its device, then reading the button states back. Three buttons are watched,
 * and the state buffer is prefilled with 'x', so every position the board sets is visible.
 */
#include "common/eventloop.h"
#include "devices/evdevboard.h"

#include <QTemporaryFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

namespace farbidder::test {
namespace {

using devices::TEvdevBoard;

// A pipe stands in for the input device: the board reads the same records from it.
class EvdevBoardTest : public ::testing::Test {
protected:
    EvdevBoardTest()
    {
        int fds[2];
        // The read end goes to the board, with BTN_0, BTN_1 and BTN_2 as its buttons in that
        // order.
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        writer_ = fds[1];
        board_.Attach(fds[0], {BTN_0, BTN_1, BTN_2});
    }
    ~EvdevBoardTest() override
    {
        if (writer_ >= 0)
            ::close(writer_);
    }

    static QByteArray Event(int type, int code, int value)
    {
        input_event event{};
        event.type = static_cast<__u16>(type);
        event.code = static_cast<__u16>(code);
        event.value = value;
        // Returns the record's raw bytes, as the device would deliver them.
        return QByteArray(reinterpret_cast<const char*>(&event), sizeof event);
    }
    void Write(const QByteArray& bytes)
    {
        ASSERT_EQ(::write(writer_, bytes.data(), bytes.size()), bytes.size());
    }
    QByteArray States()
    {
        QByteArray states(4, 'x');
        board_.FillButtonStates(states);
        return states;
    }

    TEvdevBoard board_;
    int writer_ = -1;
};

TEST_F(EvdevBoardTest, KeyEventsBecomeButtonPositions)
{
    const QByteArray pressAndSync = Event(EV_KEY, BTN_1, 1) + Event(EV_SYN, SYN_REPORT, 0);
    // Writes the first 10 bytes of a record now and the rest later, so the board must join partial
    // reads.
    Write(pressAndSync.first(10)); // a record split across two reads
    pumpFor(std::chrono::milliseconds(20));
    // Value 2 is an auto-repeat and KEY_A is not a watched button, so neither changes the states.
    Write(pressAndSync.sliced(10) + Event(EV_KEY, BTN_1, 2) + Event(EV_KEY, KEY_A, 1));
    ASSERT_TRUE(waitUntil([&] { return States() == "0100"; }));
    Write(Event(EV_KEY, BTN_1, 0) + Event(EV_KEY, BTN_2, 1) + Event(EV_KEY, BTN_2, 0));
    pumpFor(std::chrono::milliseconds(20));
    // A press and release within one read still shows once as pressed; the next read shows
    // released.
    EXPECT_EQ(States(), "0010") << "one let go, one pressed and let go between two reads";
    EXPECT_EQ(States(), "0000");
}

TEST_F(EvdevBoardTest, UnpluggedBoardReadsReleased)
{
    Write(Event(EV_KEY, BTN_0, 1));
    ::close(writer_);
    writer_ = -1;
    ASSERT_TRUE(waitUntil([&] { return !board_.IsOpen(); }));
    EXPECT_FALSE(board_.ErrorText().isEmpty());
    EXPECT_EQ(States(), "0000");
}

TEST(EvdevBoard, DevicesThatAreNoBoardsAreRefusedWithAReason)
{
    TEvdevBoard board;
    EXPECT_FALSE(board.Open(QStringLiteral("/nonexistent/event9")));
    EXPECT_TRUE(board.ErrorText().contains(QStringLiteral("/nonexistent/event9")));
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // A regular file opens but is refused as not being an input device.
    EXPECT_FALSE(board.Open(file.fileName()));
    EXPECT_TRUE(board.ErrorText().contains(QStringLiteral("not an input device")));
    EXPECT_FALSE(board.IsOpen());
}

} // namespace
} // namespace farbidder::test
