#pragma once

#include <QString>

namespace farbidder::hall {

// A push-button board made by the kernel's virtual input devices (uinput, as root): buttons 1 to
// `buttons` (at most 64) are the key codes from BTN_TRIGGER_HAPPY1 on, announced like a USB
// board's, so a slave clock on this machine reads it as its board (FARBIDDER_BOARD_DEVICE).
class TUinputBoard {
public:
    static constexpr int MaxButtons = 64;

    explicit TUinputBoard(int buttons);
    ~TUinputBoard();
    TUinputBoard(const TUinputBoard&) = delete;
    TUinputBoard& operator=(const TUinputBoard&) = delete;

    // Empty when the board is up; else why not (no /dev/uinput, not allowed, ...).
    const QString& WhyNot() const { return whyNot_; }
    // The board's input device, "/dev/input/eventN"; the system makes the node a moment after
    // the board is up.
    const QString& DevicePath() const { return devicePath_; }

    void Set(int button, bool down);

private:
    void Emit(int type, int code, int value);

    int fd_ = -1;
    int buttons_ = 0;
    QString whyNot_;
    QString devicePath_;
};

} // namespace farbidder::hall
