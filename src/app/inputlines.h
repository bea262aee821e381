#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace farbidder::app {

// Lines from a file descriptor (the program's standard input), read as they come on the event
// loop.
class TInputLines : public QObject {
public:
    // A longer line is dropped and reported, so a peer cannot make it grow without bound.
    static constexpr qsizetype MaxLine = 64 * 1024;

    explicit TInputLines(int descriptor);

    // Each line without its line feed.
    std::function<void(const QByteArray& line)> OnLine;
    // Once for every line dropped.
    std::function<void(const QString& problem)> OnError;
    // The input has ended (the writer closed it or went away).
    std::function<void()> OnEnd;

private:
    void Read();
    void TakeLines();

    int descriptor_;
    QSocketNotifier* notifier_;
    QByteArray pending_;
    bool discarding_ = false;
};

} // namespace farbidder::app
