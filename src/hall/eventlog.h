#pragma once

#include "support/timer.h"

#include <QFile>
#include <QString>
#include <functional>

namespace farbidder::hall {

// The hall's readable event log: one line per event worth knowing (log-ins, lots, sales,
// connections, refused input), "hh:mm:ss.zzz source: text", on the standard output and, when
// asked, in a file. Passwords are never given to it.
class TEventLog {
public:
    explicit TEventLog(support::Clock now = support::SystemClock());

    // Appends to the file as well; false with `error` set when it cannot be opened.
    bool OpenFile(const QString& path, QString& error);
    void Write(const char* source, const QString& text);

    bool ToStandardOutput = true;
    // Every line as written, for tests and the admin console.
    std::function<void(const QString& line)> OnLine;

private:
    support::Clock now_;
    QFile file_;
};

} // namespace farbidder::hall
