/*
 * Opens a per-run text log and writes timestamped lines to it. The constructor prepares the
 * folder, removes expired entries, picks a free name and opens the file. Write then stamps each
 * line and flushes it.
 */
#include "engine/enginelog.h"

#include "support/logdirectory.h"

#include <QDir>

namespace farbidder::engine {

using namespace Qt::StringLiterals;

TEngineLog::TEngineLog(QString directory, support::Clock now)
    : directory_(std::move(directory)), now_(std::move(now))
{
    support::CreateLogFolder(directory_);
    PurgeOldEntries();
    file_.setFileName(FreeFileName());
    // Append is tried first, so the day's _End.txt file keeps growing. If neither mode opens the
    // file, it stays closed and every Write returns at once.
    if (!support::OpenLogFile(file_, QIODevice::Append) &&
        !support::OpenLogFile(file_, QIODevice::WriteOnly))
        return;
    file_.write("==== log started ====\n");
    file_.flush();
}

TEngineLog::~TEngineLog()
{
    if (file_.isOpen())
        file_.flush();
}

void TEngineLog::Write(QByteArrayView text)
{
    if (!file_.isOpen())
        return;
    QByteArray line = now_().time().toString(u"hh:mm:ss.zzz"_s).toLatin1();
    line += " | ";
    line += text;
    line += '\n';
    file_.write(line);
    file_.flush();
}

void TEngineLog::PurgeOldEntries() const
{
    const QDateTime limit = now_().addDays(-KeepDays);
    const QFileInfoList entries =
        QDir(directory_).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // An entry modified exactly at the 31-day limit is kept.
        if (entry.lastModified() >= limit)
            continue;
        // A failure leaves that one entry for the next run. A link is removed, never followed.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

QString TEngineLog::FreeFileName() const
{
    // The date is read once, at construction, so a run that goes past midnight keeps writing to
    // the earlier day's file.
    const QString day = directory_ + u'/' + now_().date().toString(u"yyyyMMdd"_s);
    for (int n = 1; n <= MaxFilesPerDay; ++n) {
        const QString name = day + u'_' + QString::number(n) + u".txt"_s;
        if (!QFileInfo::exists(name))
            return name;
    }
    return day + u"_End.txt"_s;
}

} // namespace farbidder::engine
