#pragma once

#include "devices/buttonboard.h"

#include <QList>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace farbidder::devices {

// A USB push-button board seen as a Linux input device (/dev/input/event*). Its buttons are the
// key codes the device announces, in ascending order: the lowest is button 1, so the board's
// banks of eight inputs follow one another. Key events are read as they come and latched until
// the next poll.
class TEvdevBoard final : public IButtonBoard {
public:
    TEvdevBoard();
    ~TEvdevBoard() override;
    TEvdevBoard(const TEvdevBoard&) = delete;
    TEvdevBoard& operator=(const TEvdevBoard&) = delete;

    // False with ErrorText set when the device cannot be opened or has no keys.
    bool Open(const QString& devicePath);
    // Reads input events from an open descriptor (taken over) whose buttons are `keys`.
    void Attach(int fd, QList<int> keys);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const QString& ErrorText() const { return errorText_; }
    // The key code of each button position.
    const QList<int>& ButtonKeys() const { return keys_; }

    void FillButtonStates(QByteArray& states) override;

private:
    void ReadEvents();
    void Fail(const QString& text);
    void Release(bool fromNotifier);

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QList<int> keys_;
    QByteArray held_;
    QByteArray latched_;
    QString errorText_;
    QByteArray partial_;
};

} // namespace farbidder::devices
