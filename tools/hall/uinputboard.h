#pragma once

#include <QString>

namespace farbidder::test {

// A push-button board made by the kernel's virtual input devices (uinput, as root): buttons 1 to
// `buttons` are the key codes BTN_TRIGGER_HAPPY1 on, announced like a USB board's.
class VirtualBoard {
public:
    explicit VirtualBoard(int buttons);
    ~VirtualBoard();
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    // Empty when the board is up; else why not (no /dev/uinput, not allowed, ...).
    const QString& WhyNot() const { return whyNot_; }
    // The board's input device, "/dev/input/eventN", once the system has made it.
    const QString& DevicePath() const { return devicePath_; }

    void Set(int button, bool down);

private:
    void Emit(int type, int code, int value);

    int fd_ = -1;
    QString whyNot_;
    QString devicePath_;
};

} // namespace farbidder::test
