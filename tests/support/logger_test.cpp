/*
 * Tests the date-stamped log writer in its two modes (kept open and opened per line), its clean-up
 * of old files, the modes it gives files and folders, how it derives its file prefix, and where
 * the log folder lies. The fixture's Make builds a logger in a fresh temporary folder, with fake
 * timers and a clock that returns the member now. A test moves time by assigning now before a
 * write. FileOf and Lines then read back one day's file, named prefix-date.log, e.g.
 * DIRIRO-2025-03-14.log.
 */
#include "common/faketimer.h"
#include "support/logdirectory.h"
#include "support/logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace farbidder::support;
using farbidder::test::FakeTimers;

namespace {

std::filesystem::perms Permissions(const QString& path)
{
    // Keeps only the permission bits (perms::mask), so a file made for its owner alone compares
    // equal to owner_read | owner_write.
    return std::filesystem::status(path.toStdString()).permissions() & std::filesystem::perms::mask;
}

class Logger : public ::testing::Test {
protected:
    std::unique_ptr<TQMX_Logger> Make(int mode, const QString& program = QString())
    {
        // The clock lambda reads the member now on every call, so later assignments to now change
        // the time the logger sees; Touch in the clean-up test relies on the log folder existing
        // right after Make, before any line is written.
        auto logger = std::make_unique<TQMX_Logger>(
            dir.path() + u"/log/"_s,
            LoggerEnvironment{[this] { return now; }, timers.Factory(), program});
        logger->SetMode(mode);
        logger->SetPrefix(u"DIRIRO"_s);
        return logger;
    }
    QString FileOf(const QString& date) const
    {
        return dir.path() + u"/log/DIRIRO-"_s + date + u".log"_s;
    }
    QStringList Lines(const QString& date) const
    {
        QFile file(FileOf(date));
        // A missing file gives an empty list, which the comparisons read as no lines written.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops empty lines and the piece after the last newline, so output of
        // WriteEmptyLine never shows here; tests that check it split the file themselves.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void Touch(const QString& name) const
    {
        QFile file(dir.path() + u"/log/"_s + name);
        // A failed assertion here returns only from Touch, not from the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    FakeTimers timers;
    // Half a second before midnight, so a first write lands on 2025-03-14 and a small step of now
    // crosses into 2025-03-15.
    QDateTime now{QDate(2025, 3, 14), QTime(23, 59, 59, 500)};
};

// Matches a header for a program whose version and file date could be read; a program path that
// does not exist gets ?.?.?.? and unknown instead, as the per-line test shows.
const QRegularExpression kHeader(
    uR"(^\d\d:\d\d:\d\d\.\d\d\d == Application: .+ - FileVersion: 1\.4\.3\.0 - FileDate: \d\d/\d\d/\d{4} \d\d:\d\d:\d\d ==$)"_s);

TEST_F(Logger, KeptOpenFileMovesToTheNewDayWithAHeader)
{
    auto logger = Make(TQMX_BasicLogger::KeepOpen);
    logger->WriteLine(u"IN  : 10.0.0.1 :  LA;1"_s);
    // 100 ms into the next day, while the file of the 14th is still held open.
    now = QDateTime(QDate(2025, 3, 15), QTime(0, 0, 0, 100));
    logger->WriteLine(u"after midnight"_s);
    logger->WriteEmptyLine();

    // The old day's file holds only its header and the one line, both stamped 23:59:59.500.
    const QStringList first = Lines(u"2025-03-14"_s);
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(kHeader.match(first[0]).hasMatch()) << first[0].toStdString();
    EXPECT_TRUE(first[0].startsWith(u"23:59:59.500 == Application: "_s));
    EXPECT_EQ(first[1], u"23:59:59.500 IN  : 10.0.0.1 :  LA;1"_s);

    QFile second(FileOf(u"2025-03-15"_s));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // Split without SkipEmptyParts so the empty line written last stays visible.
    const QStringList lines = QString::fromUtf8(second.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 4); // header, line, empty line, and the end of the last line
    EXPECT_TRUE(kHeader.match(lines[0]).hasMatch());
    EXPECT_EQ(lines[1], u"00:00:00.100 after midnight"_s);
    EXPECT_EQ(lines[2], QString());
}

TEST_F(Logger, PerLineFilesGetTheirHeaderAfterTheFirstLine)
{
    // The program path names a file that does not exist, which gives the placeholder version and
    // date in the expected header.
    auto logger = Make(TQMX_BasicLogger::OpenPerLine, dir.filePath(u"gone"_s));
    now = QDateTime(QDate(2025, 3, 14), QTime(10, 0));
    logger->WriteLine(u"one"_s);
    logger->WriteLine(u"two"_s);
    logger->Level = 4;
    logger->WriteEmptyLine();
    // The header follows the first line instead of preceding it; the empty line cannot appear
    // because Lines skips empty parts.
    EXPECT_EQ(Lines(u"2025-03-14"_s),
              (QStringList{u"10:00:00.000 one"_s,
                           u"10:00:00.000 == Application: "_s + dir.filePath(u"gone"_s) +
                               u" - FileVersion: ?.?.?.? - FileDate: unknown =="_s,
                           u"10:00:00.000 two"_s}));

    logger->SetPrefix(QString());
    logger->WriteLine(u"dropped: mode 1 needs a prefix"_s);
    // With an empty prefix the file would be named like -2025-03-14.log; finding none shows the
    // line was dropped.
    EXPECT_TRUE(QDir(dir.path() + u"/log"_s).entryList({u"-*.log"_s}).isEmpty());
}

TEST_F(Logger, HourlyCleanUpDeletesFilesBeyondTheRetention)
{
    // Once early and once late in the day, so the retention cut-off is shown not to depend on the
    // hour.
    for (const QTime time : {QTime(0, 30), QTime(23, 30)}) {
        now = QDateTime(QDate(2025, 3, 14), time);
        auto logger = Make(TQMX_BasicLogger::KeepOpen);
        logger->SetRetention(7);
        // On 2025-03-14 with 7 days kept, 03-07 is exactly 7 days old and stays while 03-06 is 8
        // days old and goes; the future 03-20, the undated name and the other prefix stay, and the
        // 2024-12-31 file with .LOG goes too, so the extension matches regardless of case.
        for (const char* name :
             {"DIRIRO-2025-03-06.log", "DIRIRO-2025-03-07.log", "DIRIRO-notadate.log",
              "DIRIRO-2025-03-20.log", "OTHER-2025-01-01.log", "DIRIRO-2024-12-31.LOG"})
            Touch(QString::fromLatin1(name));

        // The logger's hourly timer is already running after construction; firing it stands in for
        // the hour passing.
        FakeTimers::Timer* hourly = timers.WithInterval(std::chrono::hours(1));
        ASSERT_NE(hourly, nullptr);
        ASSERT_TRUE(hourly->IsActive());
        hourly->Fire();

        const QStringList left = QDir(dir.path() + u"/log"_s).entryList(QDir::Files, QDir::Name);
        // The file of 03-14 exists because each clean-up action is logged into today's file,
        // stamped with now.
        EXPECT_EQ(left, (QStringList{u"DIRIRO-2025-03-07.log"_s, u"DIRIRO-2025-03-14.log"_s,
                                     u"DIRIRO-2025-03-20.log"_s, u"DIRIRO-notadate.log"_s,
                                     u"OTHER-2025-01-01.log"_s}))
            << time.toString().toStdString();
        const QString old = dir.path() + u"/log/DIRIRO-2025-03-06.log"_s;
        const QStringList lines = Lines(u"2025-03-14"_s);
        EXPECT_TRUE(lines.contains(now.toString(u"hh:mm:ss.zzz "_s) +
                                   u"Auto Clean - Attempting to delete old log file: "_s + old));
        EXPECT_TRUE(lines.contains(now.toString(u"hh:mm:ss.zzz "_s) +
                                   u"Auto Clean - Deleted old log file: "_s + old));
        // Removed so the next pass starts without today's file and its logged actions.
        QFile::remove(FileOf(u"2025-03-14"_s));
    }
}

TEST_F(Logger, QuietCleanUpAndStoppedTimer)
{
    auto logger = Make(TQMX_BasicLogger::KeepOpen);
    logger->LogCleanUpActions = false;
    // With clean-up logging off and nothing else written, no file for today appears, while the
    // default retention still deletes the file from 2000.
    Touch(u"DIRIRO-2000-01-01.log"_s);
    logger->CleanUp();
    EXPECT_FALSE(QFile::exists(FileOf(u"2000-01-01"_s)));
    EXPECT_FALSE(QFile::exists(FileOf(u"2025-03-14"_s)));

    logger->EnableCleanUpTimer(false);
    EXPECT_FALSE(timers.WithInterval(std::chrono::hours(1))->IsActive());
}

TEST_F(Logger, AnUnusableDirectoryDropsLinesQuietly)
{
    // A plain file where the folder should be makes creating plainfile/log impossible.
    QFile blocker(dir.filePath(u"plainfile"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TQMX_Logger logger(dir.filePath(u"plainfile/log"_s),
                       LoggerEnvironment{[this] { return now; }, timers.Factory(), {}});
    // Both modes on one logger; the test passes if writing and clean-up return without throwing or
    // crashing.
    for (const int mode : {TQMX_BasicLogger::KeepOpen, TQMX_BasicLogger::OpenPerLine}) {
        logger.SetMode(mode);
        logger.SetPrefix(u"DIRIRO"_s);
        logger.WriteLine(u"lost"_s);
        logger.CleanUp();
    }
    SUCCEED();
}

// Log lines name buyers and what they bought: other local users must not read them.
TEST_F(Logger, FilesAndTheFoldersMadeForThemAreTheOwnersOnly)
{
    // Under umask 022 new files would get 0644 and folders 0755, so expecting 0600 and 0700 shows
    // the logger sets these modes itself; the old umask is restored after the loop.
    const mode_t saved = ::umask(022);
    for (const int mode : {TQMX_BasicLogger::KeepOpen, TQMX_BasicLogger::OpenPerLine}) {
        // Neither state nor its subfolders exist yet, so the logger must create the whole chain.
        const QString folder = dir.path() + u"/state/farbidder/log"_s;
        TQMX_Logger logger(folder, LoggerEnvironment{[this] { return now; }, timers.Factory(), {}});
        logger.SetMode(mode);
        logger.SetPrefix(u"DIRIRO"_s);
        logger.WriteLine(u"a line"_s);
        const QString file = folder + u"/DIRIRO-2025-03-14.log"_s;
        ASSERT_TRUE(QFile::exists(file)) << mode;
        using std::filesystem::perms;
        EXPECT_EQ(Permissions(file), perms::owner_read | perms::owner_write) << mode;
        for (const QString& made : {folder, dir.path() + u"/state"_s})
            EXPECT_EQ(Permissions(made), perms::owner_all) << made.toStdString();
        // Removing state makes the second mode create the folders again.
        QDir(dir.path() + u"/state"_s).removeRecursively();
    }
    ::umask(saved);
}

TEST(LoggerPrefix, IsTheFileNameWithoutFolderAndExtension)
{
    FakeTimers timers;
    QTemporaryDir dir;
    TQMX_Logger logger(dir.path(), LoggerEnvironment{SystemClock(), timers.Factory(), {}});
    // Both backslash and slash end a folder, and only the last extension is cut: a.b.c keeps a.b.
    for (const auto& [name, prefix] :
         {std::pair{u"c:\\x\\Name.txt"_s, u"Name"_s}, std::pair{u"/var/log/DIRIRO"_s, u"DIRIRO"_s},
          std::pair{u"a.b.c"_s, u"a.b"_s}, std::pair{u"DIRIRO"_s, u"DIRIRO"_s}}) {
        logger.SetPrefix(name);
        EXPECT_EQ(logger.Prefix(), prefix) << name.toStdString();
    }
}

TEST(LogDirectory, FollowsTheEnvironment)
{
    // Both variables are saved first and put back at the end so later tests see the original
    // environment.
    const QByteArray savedLog = qgetenv("FARBIDDER_LOG_DIR");
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("FARBIDDER_LOG_DIR", "/tmp/chosen");
    qputenv("XDG_STATE_HOME", "/tmp/state");
    // FARBIDDER_LOG_DIR wins; without it XDG_STATE_HOME/farbidder/log is used, and without both
    // the same folder below ~/.local/state.
    EXPECT_EQ(LogDirectory(), u"/tmp/chosen"_s);
    qunsetenv("FARBIDDER_LOG_DIR");
    EXPECT_EQ(LogDirectory(), u"/tmp/state/farbidder/log"_s);
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(LogDirectory(), QDir::homePath() + u"/.local/state/farbidder/log"_s);
    qputenv("FARBIDDER_LOG_DIR", savedLog);
    qputenv("XDG_STATE_HOME", savedState);
}

} // namespace
