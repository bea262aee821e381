#pragma once

#include "support/timer.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace farbidder::engine {

// The clock engine's own text log: one new file per run, "<yyyymmdd>_<n>.txt" with the
// smallest free n up to 1000 (then the day's "_End.txt", appended to), in the log folder, whose
// entries older than 31 days are removed when the log opens. Each line is
// "hh:mm:ss.zzz | text". When no file can be opened the log stays off for the run.
class TEngineLog {
public:
    static constexpr int KeepDays = 31;
    static constexpr int MaxFilesPerDay = 1000;

    TEngineLog(QString directory, support::Clock now);
    ~TEngineLog();
    TEngineLog(const TEngineLog&) = delete;
    TEngineLog& operator=(const TEngineLog&) = delete;

    bool IsOpen() const { return file_.isOpen(); }
    QString FileName() const { return file_.fileName(); }

    // Text bytes are written as they are: frames and protocol texts are 8-bit.
    void Write(QByteArrayView text);

private:
    void PurgeOldEntries() const;
    QString FreeFileName() const;

    QString directory_;
    support::Clock now_;
    QFile file_;
};

} // namespace farbidder::engine
