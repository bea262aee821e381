/*
 * Formats each event as one timestamped line and sends it to up to three places: standard output
 * while ToStandardOutput is set, the file once OpenFile has succeeded, and the OnLine callback.
 */
#include "hall/eventlog.h"

#include <cstdio>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

TEventLog::TEventLog(support::Clock now) : now_(std::move(now)) {}

bool TEventLog::OpenFile(const QString& path, QString& error)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::Append | QIODevice::Text)) {
        error = u"%1: %2"_s.arg(path, file_.errorString());
        return false;
    }
    return true;
}

void TEventLog::Write(const char* source, const QString& text)
{
    const QString line =
        now_().toString(u"hh:mm:ss.zzz"_s) + u' ' + QString::fromLatin1(source) + u": "_s + text;
    const QByteArray bytes = line.toUtf8() + '\n';
    if (ToStandardOutput) {
        // Each line is flushed at once, on standard output and in the file, so both are current
        // even if the process ends abruptly.
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
    if (file_.isOpen()) {
        file_.write(bytes);
        file_.flush();
    }
    if (OnLine)
        OnLine(line);
}

} // namespace farbidder::hall
