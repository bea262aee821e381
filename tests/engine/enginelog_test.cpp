/*
 * Tests TEngineLog, which writes one numbered log file per day into a folder. Each test opens a
 * log over a fresh temporary folder, mostly with a fixed clock. It then checks the file name
 * chosen, the text written, the removal of old entries, the permission bits of the file and
 * folders, and the behaviour when the folder can't be used. The fixture's helpers create, backdate
 * and read files in that folder.
 */
#include "engine/enginelog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace farbidder::test {
namespace {

using engine::TEngineLog;

class EngineLogTest : public ::testing::Test {
protected:
    support::Clock Clock() const
    {
        // A fixed clock makes the day-stamped file names and the time prefix of each written line
        // predictable.
        return [] { return QDateTime(QDate(2026, 12, 12), QTime(9, 4, 7, 25)); };
    }
    QString PathOf(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    // Opening for writing creates an empty file, and the temporary QFile closes it on return.
    static void Touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }
    // Dates a file or folder the given number of days before the real now.
    static void Age(const QString& path, int days)
    {
        // Sets the modification time back 24 × days hours from the filesystem clock's now, so days
        // counts whole 24-hour spans.
        std::filesystem::last_write_time(path.toStdString(),
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::hours(24 * days));
    }
    QByteArray Contents(const QString& path) const
    {
        QFile file(path);
        // Returns an empty array for a missing file, so a comparison fails instead of throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(EngineLogTest, EachRunGetsTheNextNumberedFileOfTheDay)
{
    {
        // This log lives in its own scope, so it is closed and flushed before its file is read
        // below.
        TEngineLog first(dir_.path(), Clock());
        first.Write("step price : 1200");
        EXPECT_EQ(first.FileName(), PathOf("20261212_1.txt"));
    }
    // File _1 already exists, so the next run takes _2. The first file holds a start marker, then
    // each written line prefixed with the clock time as hh:mm:ss.zzz and " | ".
    TEngineLog second(dir_.path(), Clock());
    EXPECT_EQ(second.FileName(), PathOf("20261212_2.txt"));
    EXPECT_EQ(Contents(PathOf("20261212_1.txt")),
              "==== log started ====\n09:04:07.025 | step price : 1200\n");
}

TEST_F(EngineLogTest, AThousandFilesOfTheDayLeadToTheEndFile)
{
    // Fills every numbered slot from 1 to MaxFilesPerDay, so no number is left free.
    for (int n = 1; n <= TEngineLog::MaxFilesPerDay; ++n)
        QFile(dir_.filePath(QStringLiteral("20261212_%1.txt").arg(n))).open(QIODevice::WriteOnly);
    TEngineLog log(dir_.path(), Clock());
    // Opened while the first log still holds the end file, so both runs must be able to use it.
    TEngineLog again(dir_.path(), Clock());
    EXPECT_EQ(log.FileName(), PathOf("20261212_End.txt"));
    EXPECT_TRUE(again.IsOpen()) << "appends to the same end file";
}

TEST_F(EngineLogTest, OpeningRemovesEntriesOlderThanAMonth)
{
    Touch(PathOf("old.log"));
    // Ages of 32 and 30 days put the month limit between the two files. The folder aged 40 days
    // goes with its contents.
    Age(PathOf("old.log"), 32);
    Touch(PathOf("recent.log"));
    Age(PathOf("recent.log"), 30);
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("olddir/inner")));
    Age(PathOf("olddir"), 40);
    // Uses the system clock here because Age dates the entries from the real now.
    TEngineLog log(dir_.path(), support::SystemClock());
    EXPECT_FALSE(QFile::exists(PathOf("old.log")));
    EXPECT_TRUE(QFile::exists(PathOf("recent.log")));
    EXPECT_FALSE(QFile::exists(PathOf("olddir")));
}

// The engine log holds every price and press of the buyer: for his eyes only.
TEST_F(EngineLogTest, FileAndTheFoldersMadeForItAreTheOwnersOnly)
{
    // A umask of 022 would leave read bits for group and others. The owner-only modes checked
    // below must therefore come from the log itself. The umask is restored right after
    // construction.
    const mode_t saved = ::umask(022);
    // Neither state nor state/log exists yet, so the log creates both.
    TEngineLog log(PathOf("state/log"), Clock());
    ::umask(saved);
    ASSERT_TRUE(log.IsOpen());
    using std::filesystem::perms;
    const auto bits = [](const QString& path) {
        return std::filesystem::status(path.toStdString()).permissions() & perms::mask;
    };
    EXPECT_EQ(bits(log.FileName()), perms::owner_read | perms::owner_write);
    EXPECT_EQ(bits(PathOf("state/log")), perms::owner_all);
    EXPECT_EQ(bits(PathOf("state")), perms::owner_all);
}

TEST_F(EngineLogTest, UnwritableFolderLeavesTheLogOff)
{
    Touch(PathOf("afile"));
    // A regular file stands where the folder should be, so the log can't open. Writing to it
    // afterwards is still accepted.
    TEngineLog log(PathOf("afile"), Clock());
    EXPECT_FALSE(log.IsOpen());
    log.Write("nothing");
}

} // namespace
} // namespace farbidder::test
