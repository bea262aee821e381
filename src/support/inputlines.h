#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace farbidder::support {

// Lines from a file descriptor (a program's standard input), read as they come on the event
// loop.
class TInputLines : public QObject {
public:
    // A longer line is dropped whole and reported, so a writer cannot make it grow without bound.
    static constexpr qsizetype DefaultMaxLine = 64 * 1024;

    explicit TInputLines(int descriptor, qsizetype maxLine = DefaultMaxLine,
                         QObject* parent = nullptr);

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
    qsizetype maxLine_;
    QSocketNotifier* notifier_;
    QByteArray pending_;
    bool discarding_ = false;
};

} // namespace farbidder::support
