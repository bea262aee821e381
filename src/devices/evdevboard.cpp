/*
 * Reads a Linux input device as a button board. Open checks the device and lists its key codes in
 * ascending order, and a key's position on the board is its index in that list. A socket notifier
 * calls ReadEvents whenever the device has data; ReadEvents turns key events into held and latched
 * positions through MarkButton, and FillButtonStates reads them through ReadButtons. A read error
 * or end of file releases the device, so every button then reads as released. THallBoardDevice
 * opens the board at poll time, finds it by serial number in sysfs unless a path is given, retries
 * after RetryInterval and reports each new problem once.
 */
#include "devices/evdevboard.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace farbidder::devices {

using namespace Qt::StringLiterals;

namespace {

// One bit per key code from 0 to KEY_MAX, rounded up to whole bytes: with 16 codes, 0 to 15, (15 +
// 8) / 8 gives 2 bytes.
constexpr int kKeyBytes = (KEY_MAX + 8) / 8;

QString SystemError(const QString& what, int error)
{
    return what + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TEvdevBoard::TEvdevBoard() = default;

TEvdevBoard::~TEvdevBoard()
{
    Close();
}

bool TEvdevBoard::Open(const QString& devicePath)
{
    // Any board already open is closed first, together with its positions.
    Close();
    errorText_.clear();
    // The device is opened non-blocking so that ReadEvents can drain it and stop at EAGAIN.
    const int fd = ::open(devicePath.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorText_ = SystemError(u"Cannot open the button board "_s + devicePath, errno);
        return false;
    }
    unsigned char bits[kKeyBytes] = {};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits) < 0) {
        errorText_ = SystemError(devicePath + u" is not an input device"_s, errno);
        ::close(fd);
        return false;
    }
    QList<int> keys;
    // Example: a device with keys 256 and 258 gets positions 0 and 1.
    for (int code = 0; code <= KEY_MAX; ++code) {
        if (bits[code / 8] & (1u << (code % 8)))
            keys.append(code);
    }
    if (keys.isEmpty()) {
        errorText_ = devicePath + u" has no buttons"_s;
        ::close(fd);
        return false;
    }
    Attach(fd, std::move(keys));
    return true;
}

void TEvdevBoard::Attach(int fd, QList<int> keys)
{
    // Attach can be called without Open, so it closes any earlier device itself.
    Close();
    fd_ = fd;
    keys_ = std::move(keys);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

void TEvdevBoard::Close()
{
    Release(false);
}

void TEvdevBoard::Release(bool fromNotifier)
{
    if (notifier_) {
        notifier_->setEnabled(false);
        // The notifier may be the one delivering this very call.
        if (fromNotifier)
            notifier_.release()->deleteLater();
        else
            notifier_.reset();
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Clearing held and latched makes every position read "0" until a board is attached again.
    keys_.clear();
    held_.clear();
    latched_.clear();
    partial_.clear();
}

void TEvdevBoard::Fail(const QString& text)
{
    // The error text is set after Release, which does not touch it; the next Open clears it.
    Release(true);
    errorText_ = text;
}

void TEvdevBoard::ReadEvents()
{
    char buffer[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A read of 0 bytes (end of file) or any other error ends the device.
        if (n <= 0) {
            // Unplugged: the buttons read as released from now on.
            Fail(n == 0 ? u"The button board was closed"_s
                        : SystemError(u"The button board failed"_s, errno));
            return;
        }
        // partial_ keeps the bytes of an event that is split between two reads: if an event were
        // 24 bytes, a read of 40 bytes would handle one event and keep 16 bytes for the next read.
        partial_.append(buffer, n);
        qsizetype used = 0;
        for (; partial_.size() - used >= qsizetype(sizeof(input_event));
             used += sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, partial_.constData() + used, sizeof event);
            // Value 2 is the device's own auto-repeat of a held button.
            if (event.type != EV_KEY || event.value > 1)
                continue;
            // A code not in keys_ gives index -1, which MarkButton ignores. Value 1 is a press and
            // value 0 a release.
            MarkButton(held_, latched_, static_cast<int>(keys_.indexOf(event.code)),
                       event.value == 1);
        }
        partial_.remove(0, used);
    }
}

void TEvdevBoard::FillButtonStates(QByteArray& states)
{
    ReadButtons(held_, latched_, states);
}

QString FindBoardDevice(int serialNumber, const QString& sysInput, const QString& devInput)
{
    const QStringList devices =
        QDir(sysInput).entryList({u"event*"_s}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The event directories are taken in name order, and the first whose device's uniq reads as
    // the serial number wins; an unreadable or non-numeric uniq is skipped.
    for (const QString& device : devices) {
        QFile uniq(sysInput + u'/' + device + u"/device/uniq"_s);
        if (!uniq.open(QIODevice::ReadOnly))
            continue;
        bool number = false;
        const int serial = uniq.read(64).trimmed().toInt(&number);
        if (number && serial == serialNumber)
            return devInput + u'/' + device;
    }
    return {};
}

THallBoardDevice::THallBoardDevice(int serialNumber, QString devicePath, support::SteadyClock ticks)
    : serialNumber_(serialNumber), devicePath_(std::move(devicePath)), ticks_(std::move(ticks))
{
}

std::unique_ptr<THallBoardDevice> THallBoardDevice::FromEnvironment(int serialNumber)
{
    auto device =
        std::make_unique<THallBoardDevice>(serialNumber, qEnvironmentVariable(DeviceVariable));
    device->OnProblem = [](const QString& problem) {
        qWarning("The hall's button board is not read: %s", qUtf8Printable(problem));
    };
    return device;
}

void THallBoardDevice::FillButtonStates(QByteArray& states)
{
    // A board that failed or was never opened is opened again from here, at poll time.
    if (!board_.IsOpen())
        TryOpen();
    // While no board is open this still fills the states, and every position reads "0".
    board_.FillButtonStates(states);
}

void THallBoardDevice::TryOpen()
{
    const std::chrono::steady_clock::time_point now = ticks_();
    // Polled every 10 ms: a missing board is looked for now and then, not at every poll.
    if (lastTry_ && now - *lastTry_ < RetryInterval)
        return;
    // The first try runs at once because lastTry_ starts empty.
    lastTry_ = now;
    const QString path =
        devicePath_.isEmpty() ? FindBoardDevice(serialNumber_, SysInput, DevInput) : devicePath_;
    if (path.isEmpty())
        Report(u"no input device has the serial number %1"_s.arg(serialNumber_));
    else if (!board_.Open(path))
        Report(board_.ErrorText());
    else
        problem_.clear();
}

void THallBoardDevice::Report(const QString& problem)
{
    // The same problem found at each retry is reported only once.
    if (problem == problem_)
        return;
    problem_ = problem;
    if (OnProblem)
        OnProblem(problem);
}

} // namespace farbidder::devices
