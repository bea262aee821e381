/*
 * Checks that RemoveOldScreenLogs, given a log folder and a day, deletes exactly the files in gone
 * and keeps every file in kept. One of the kept files is held open for appending during the
 * removal. All files are created empty, so only their names and the open handle decide what goes.
 */
#include "qtui/oldscreenlogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::display::RemoveOldScreenLogs;

namespace {

TEST(OldScreenLogs, TheLastThreeWeeksGoExceptWhatIsInUse)
{
    QTemporaryDir logs;
    const QDir dir(logs.path());
    const QStringList gone{u"20261212.txt"_s, u"20261212_1.txt"_s, u"20261212_100.txt"_s,
                           u"20261122_7.txt"_s};
    const QStringList kept{u"20261212_101.txt"_s,      u"20261121.txt"_s, u"20261212_End.txt"_s,
                           u"DIRIRO-2026-12-12.log"_s, u"20261213.txt"_s, u"20261212_2.txt"_s};
    for (const QString& name : gone + kept) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The engine's log of this run, still being written.
    QFile open(dir.filePath(u"20261212_2.txt"_s));
    // Opening for append keeps the handle held through the removal, so this log is in use when the
    // cleaning runs.
    ASSERT_TRUE(open.open(QIODevice::Append));

    RemoveOldScreenLogs(logs.path(), QDate(2026, 12, 12));

    for (const QString& name : gone)
        EXPECT_FALSE(dir.exists(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(dir.exists(name)) << name.toStdString();
}

} // namespace
