#pragma once

#include "devices/buttonboard.h"
#include "support/timer.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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

// The input device whose serial number (the "uniq" text the system lists for each input device
// under `sysInput`) is `serialNumber`, as its node under `devInput`; empty when there is none.
QString FindBoardDevice(int serialNumber,
                        const QString& sysInput = QStringLiteral("/sys/class/input"),
                        const QString& devInput = QStringLiteral("/dev/input"));

// The hall's board in a real run: the device at a configured path, or else the input device that
// carries the board's serial number. It is opened at the first read and looked for again every
// few seconds while it is missing (not plugged in, unplugged, not readable), its buttons reading
// released meanwhile; each new problem is reported once.
class THallBoardDevice final : public IButtonBoard {
public:
    static constexpr auto RetryInterval = std::chrono::seconds(3);
    // The environment variable that names the board's device path.
    static constexpr const char* DeviceVariable = "FARBIDDER_BOARD_DEVICE";

    // An empty path: found by the serial number.
    THallBoardDevice(int serialNumber, QString devicePath,
                     support::SteadyClock ticks = support::SystemSteadyClock());
    // The path from FARBIDDER_BOARD_DEVICE when it is set.
    static std::unique_ptr<THallBoardDevice> FromEnvironment(int serialNumber);

    void FillButtonStates(QByteArray& states) override;
    bool IsOpen() const { return board_.IsOpen(); }
    // Why the buttons are not read; empty while they are.
    const QString& Problem() const { return problem_; }
    // Each new problem, once.
    std::function<void(const QString& problem)> OnProblem;

    // Where the devices are listed and found; for tests.
    QString SysInput = QStringLiteral("/sys/class/input");
    QString DevInput = QStringLiteral("/dev/input");

private:
    void TryOpen();
    void Report(const QString& problem);

    int serialNumber_;
    QString devicePath_;
    support::SteadyClock ticks_;
    std::optional<std::chrono::steady_clock::time_point> lastTry_;
    TEvdevBoard board_;
    QString problem_;
};

} // namespace farbidder::devices
