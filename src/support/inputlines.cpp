#include "support/inputlines.h"

#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace farbidder::support {

using namespace Qt::StringLiterals;

TInputLines::TInputLines(int descriptor, qsizetype maxLine, QObject* parent)
    : QObject(parent), descriptor_(descriptor), maxLine_(maxLine),
      notifier_(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &TInputLines::Read);
}

void TInputLines::Read()
{
    char buffer[16 * 1024];
    const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        notifier_->setEnabled(false);
        if (OnEnd)
            OnEnd();
        return;
    }
    pending_.append(buffer, got);
    TakeLines();
}

void TInputLines::TakeLines()
{
    // Each line leaves the buffer before it is handled: a handler that runs the event loop (a
    // message box) reads on into the same buffer and must find only what is still unhandled.
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.first(end);
        pending_.remove(0, end + 1);
        // The end of a line too long to keep.
        if (std::exchange(discarding_, false))
            continue;
        if (OnLine)
            OnLine(line);
    }
    if (pending_.size() > maxLine_) {
        pending_.clear();
        if (!discarding_ && OnError)
            OnError(u"an input line longer than %1 bytes is dropped"_s.arg(maxLine_));
        discarding_ = true;
    }
}

} // namespace farbidder::support
