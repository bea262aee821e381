/*
 * Creates a kernel virtual input device through /dev/uinput that acts as a push-button board, and
 * presses or releases its buttons on request. The constructor registers the key codes, creates the
 * device and waits for its /dev/input event node, keeping any failure as text in whyNot_. Set
 * writes key and sync events to the descriptor that the destructor uses to destroy the device.
 */
#include "virtualboard.h"

#include "common/eventloop.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace farbidder::test {

using namespace Qt::StringLiterals;

VirtualBoard::VirtualBoard(int buttons)
{
    fd_ = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        whyNot_ = u"/dev/uinput cannot be opened (%1): the kernel has no virtual input devices "
                  u"here (modprobe uinput, as root)"_s.arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // Each later ioctl runs only while every earlier one succeeded, so errno still holds the cause
    // of the first failure when whyNot_ is built.
    bool ok = ::ioctl(fd_, UI_SET_EVBIT, EV_KEY) == 0;
    // Offsets 0 to buttons-1 register consecutive codes from BTN_TRIGGER_HAPPY1; with 3 buttons
    // that is HAPPY1 to HAPPY3.
    for (int button = 0; button < buttons; ++button)
        ok = ok && ::ioctl(fd_, UI_SET_KEYBIT, BTN_TRIGGER_HAPPY1 + button) == 0;
    uinput_setup setup{};
    setup.id.bustype = BUS_USB;
    setup.id.vendor = 0x1234;
    setup.id.product = 0x0048;
    std::strncpy(setup.name, "farbidder test board", UINPUT_MAX_NAME_SIZE - 1);
    ok = ok && ::ioctl(fd_, UI_DEV_SETUP, &setup) == 0 && ::ioctl(fd_, UI_DEV_CREATE) == 0;
    // The kernel's name for the new device, used to find its directory under /sys.
    char sysName[64] = {};
    ok = ok && ::ioctl(fd_, UI_GET_SYSNAME(sizeof sysName), sysName) >= 0;
    if (!ok) {
        whyNot_ = u"the virtual board cannot be made: "_s + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    // The system names the event node a moment after the device exists.
    const QString sysDevice = u"/sys/devices/virtual/input/"_s + QString::fromLatin1(sysName);
    waitUntil([&] {
        const QStringList events =
            QDir(sysDevice).entryList({u"event*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
        if (!events.isEmpty() && QFileInfo::exists(u"/dev/input/"_s + events.front()))
            devicePath_ = u"/dev/input/"_s + events.front();
        return !devicePath_.isEmpty();
    });
    // If waitUntil stops before a node shows up, the board exists but has no path to read it from.
    if (devicePath_.isEmpty())
        whyNot_ = u"no event node appeared for "_s + sysDevice;
}

VirtualBoard::~VirtualBoard()
{
    if (fd_ < 0)
        return;
    ::ioctl(fd_, UI_DEV_DESTROY);
    ::close(fd_);
}

void VirtualBoard::Emit(int type, int code, int value)
{
    input_event event{};
    event.type = static_cast<__u16>(type);
    event.code = static_cast<__u16>(code);
    event.value = value;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &event, sizeof event);
}

void VirtualBoard::Set(int button, bool down)
{
    // Buttons count from 1, so button 3 sends BTN_TRIGGER_HAPPY3; the SYN_REPORT that follows
    // makes readers see the key change as one finished report.
    Emit(EV_KEY, BTN_TRIGGER_HAPPY1 + button - 1, down ? 1 : 0);
    Emit(EV_SYN, SYN_REPORT, 0);
}

} // namespace farbidder::test
