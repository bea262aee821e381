/*
 * Deletes dated text logs from a directory while sparing every file this process has open: the set
 * of open files is gathered once from the descriptor links in /proc/self/fd, then each candidate
 * name for each of the 21 days is checked against it by canonical path before removal.
 */
#include "qtui/oldscreenlogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace farbidder::display {

using namespace Qt::StringLiterals;

namespace {

constexpr int DaysBack = 20;
constexpr int NumberedFiles = 100;

// The files this process has open, by their canonical paths.
QSet<QString> OpenFiles()
{
    QSet<QString> open;
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::System | QDir::Files)) {
        const QString target = descriptor.symLinkTarget();
        if (!target.isEmpty())
            open.insert(target);
    }
    return open;
}

} // namespace

void RemoveOldScreenLogs(const QString& directory, QDate today)
{
    const QDir folder(directory);
    if (!folder.exists())
        return;
    const QSet<QString> inUse = OpenFiles();
    auto remove = [&](const QString& name) {
        const QFileInfo file(folder.filePath(name));
        // Both sides are canonical paths, so a log reached through a symbolic link still matches
        // its open descriptor; a name that does not exist or is not a regular file is skipped.
        if (file.isFile() && !inUse.contains(file.canonicalFilePath()))
            QFile::remove(file.filePath());
    };
    for (int daysAgo = 0; daysAgo <= DaysBack; ++daysAgo) {
        const QString day = today.addDays(-daysAgo).toString(u"yyyyMMdd"_s);
        remove(day + u".txt"_s);
        for (int n = 1; n <= NumberedFiles; ++n)
            remove(day + u'_' + QString::number(n) + u".txt"_s);
    }
}

} // namespace farbidder::display
