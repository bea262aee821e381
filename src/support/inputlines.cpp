#include "support/inputlines.h"

#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>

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
    qsizetype start = 0;
    qsizetype end;
    while ((end = pending_.indexOf('\n', start)) >= 0) {
        const QByteArray line = pending_.mid(start, end - start);
        start = end + 1;
        // The end of a line too long to keep.
        if (std::exchange(discarding_, false))
            continue;
        if (OnLine)
            OnLine(line);
    }
    pending_.remove(0, start);
    if (pending_.size() > maxLine_) {
        pending_.clear();
        if (!discarding_ && OnError)
            OnError(u"an input line longer than %1 bytes is dropped"_s.arg(maxLine_));
        discarding_ = true;
    }
}

} // namespace farbidder::support
