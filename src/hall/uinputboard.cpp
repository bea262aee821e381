/*
 * Creates a virtual push-button board through /dev/uinput and sends its presses. The constructor
 * opens the device, registers one key code per button from BTN_TRIGGER_HAPPY1 on, creates the
 * device and looks up its event node under sysfs; the first failure leaves a reason in whyNot_ and
 * ends the setup. Set ignores every call while whyNot_ holds a reason. The destructor destroys the
 * device whenever the file was opened.
 */
#include "hall/uinputboard.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TUinputBoard::TUinputBoard(int buttons) : buttons_(buttons)
{
    // The count is checked before anything is opened, so fd_ stays -1 and the destructor has
    // nothing to undo.
    if (buttons < 1 || buttons > MaxButtons) {
        whyNot_ = u"a virtual board has 1 to %1 buttons, not %2"_s.arg(MaxButtons).arg(buttons);
        return;
    }
    fd_ = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        whyNot_ = u"/dev/uinput cannot be opened (%1): the kernel offers no virtual input "
                  u"devices here (as root: modprobe uinput)"_s.arg(SystemError());
        return;
    }
    // Each ioctl runs only while every one before it succeeded, so errno still holds the first
    // failure when the reason is built below.
    bool ok = ::ioctl(fd_, UI_SET_EVBIT, EV_KEY) == 0;
    for (int button = 0; button < buttons; ++button)
        ok = ok && ::ioctl(fd_, UI_SET_KEYBIT, BTN_TRIGGER_HAPPY1 + button) == 0;
    uinput_setup setup{};
    setup.id.bustype = BUS_USB;
    setup.id.vendor = 0x1234;
    setup.id.product = 0x0048;
    std::strncpy(setup.name, "farbidder hall desk", UINPUT_MAX_NAME_SIZE - 1);
    ok = ok && ::ioctl(fd_, UI_DEV_SETUP, &setup) == 0 && ::ioctl(fd_, UI_DEV_CREATE) == 0;
    char sysName[64] = {};
    // The kernel's name for the new device, used to find its sysfs entry.
    ok = ok && ::ioctl(fd_, UI_GET_SYSNAME(sizeof sysName), sysName) >= 0;
    if (!ok) {
        whyNot_ = u"the virtual board cannot be made: "_s + SystemError();
        return;
    }
    // The device's entry exists once it is made; only its node in /dev comes a moment later.
    const QStringList events = QDir(u"/sys/devices/virtual/input/"_s + QString::fromLatin1(sysName))
                                   .entryList({u"event*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    // With no event entry the device exists but has no reason-free state, so Set ignores it; fd_
    // is open, so the destructor still destroys it.
    if (events.isEmpty())
        whyNot_ = u"the virtual board %1 has no event device"_s.arg(QString::fromLatin1(sysName));
    else
        devicePath_ = u"/dev/input/"_s + events.front();
}

TUinputBoard::~TUinputBoard()
{
    if (fd_ < 0)
        return;
    ::ioctl(fd_, UI_DEV_DESTROY);
    ::close(fd_);
}

void TUinputBoard::Emit(int type, int code, int value)
{
    input_event event{};
    event.type = static_cast<__u16>(type);
    event.code = static_cast<__u16>(code);
    event.value = value;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &event, sizeof event);
}

// Buttons are numbered from 1: button 1 sends BTN_TRIGGER_HAPPY1, button 5 sends
// BTN_TRIGGER_HAPPY1 + 4. Value 1 means down and 0 means up.
void TUinputBoard::Set(int button, bool down)
{
    if (!whyNot_.isEmpty() || button < 1 || button > buttons_)
        return;
    Emit(EV_KEY, BTN_TRIGGER_HAPPY1 + button - 1, down ? 1 : 0);
    // The SYN_REPORT closes the event packet, so readers see the key change.
    Emit(EV_SYN, SYN_REPORT, 0);
}

} // namespace farbidder::hall
