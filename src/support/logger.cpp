/*
 * Implements the daily-file logger. Each write goes through WriteLineAsIs, which derives today's
 * file name from the injected clock. It either keeps that file open, reopening it when the day
 * changes or an open failed, or opens, appends and closes it for each line. HeaderLine builds the
 * headers that name the program, and an hourly timer from the injected factory runs CleanUp, which
 * removes files past the retention.
 */
#include "support/logger.h"

#include "support/logdirectory.h"
#include "support/versioninfo.h"
#include "support/versionitems.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::hours kCleanUpInterval{1};

QString WithoutTrailingSeparators(QString path)
{
    // For example "/var/log/" gives "/var/log", while a lone "/" is kept.
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

} // namespace

TQMX_BasicLogger::TQMX_BasicLogger(const QString& directory, LoggerEnvironment environment)
    : environment_(std::move(environment)), directory_(WithoutTrailingSeparators(directory)),
      cleanUpTimer_(environment_.Timers())
{
    if (environment_.ProgramFile.isEmpty())
        environment_.ProgramFile = OwnProgramFile();
    CreateLogFolder(directory_);
    cleanUpTimer_->OnTimeout = [this] { CleanUp(); };
    cleanUpTimer_->Start(kCleanUpInterval);
}

TQMX_BasicLogger::~TQMX_BasicLogger() = default;

void TQMX_BasicLogger::EnableCleanUpTimer(bool enabled)
{
    if (enabled)
        cleanUpTimer_->Start(kCleanUpInterval);
    else
        cleanUpTimer_->Stop();
}

void TQMX_BasicLogger::SetPrefix(const QString& name)
{
    // When neither separator occurs both searches give -1, so the whole name is kept; "a.b.txt"
    // gives "a.b".
    QString fileName = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    if (const qsizetype dot = fileName.lastIndexOf(u'.'); dot >= 0)
        fileName.truncate(dot);
    prefix_ = fileName;
}

QString TQMX_BasicLogger::TodayFileName() const
{
    return u"%1/%2-%3.log"_s.arg(directory_, prefix_,
                                 environment_.Now().date().toString(u"yyyy-MM-dd"_s));
}

QString TQMX_BasicLogger::HeaderLine() const
{
    QString version = FileVersionText(environment_.ProgramFile);
    if (version == u"--"_s)
        version = u"?.?.?.?"_s;
    const QFileInfo program(environment_.ProgramFile);
    const QString date =
        program.exists() ? program.lastModified().toString(u"dd/MM/yyyy hh:mm:ss"_s) : u"unknown"_s;
    return u"== Application: %1 - FileVersion: %2 - FileDate: %3 =="_s.arg(environment_.ProgramFile,
                                                                           version, date);
}

bool TQMX_BasicLogger::Open(const QString& name)
{
    file_.close();
    file_.setFileName(name);
    // A failed open is tried once more before giving up.
    if (!OpenLogFile(file_, QIODevice::Append) && !OpenLogFile(file_, QIODevice::Append))
        return false;
    // In KeepOpen mode every open, including the switch to a new day, writes a fresh header.
    if (mode_ == KeepOpen)
        Append(environment_.Now().toString(u"hh:mm:ss.zzz "_s) + HeaderLine());
    return true;
}

void TQMX_BasicLogger::Append(const QString& line)
{
    file_.write((line + u'\n').toUtf8());
    file_.flush();
}

void TQMX_BasicLogger::WriteStamped(const QString& text)
{
    WriteLineAsIs(environment_.Now().toString(u"hh:mm:ss.zzz "_s) + text);
}

void TQMX_BasicLogger::WriteLineAsIs(const QString& line)
{
    const QString today = TodayFileName();
    if (mode_ == KeepOpen) {
        // Also reopens after a failed open, so a passing problem loses only the lines written
        // while it lasted.
        if (!file_.isOpen() || file_.fileName() != today)
            Open(today);
        if (file_.isOpen())
            Append(line);
        return;
    }
    // Any mode other than the two constants, or an empty prefix, writes nothing.
    if (mode_ != OpenPerLine || prefix_.isEmpty())
        return;
    if (Open(today))
        Append(line);
    file_.close();
    // The header goes in once per file name for the life of this object, after the line that first
    // opened that file.
    if (today != lastHeaderFile_) {
        lastHeaderFile_ = today;
        if (Open(today))
            Append(environment_.Now().toString(u"hh:mm:ss.zzz "_s) + HeaderLine());
        file_.close();
    }
}

void TQMX_BasicLogger::CleanUp()
{
    if (prefix_.isEmpty())
        return;
    const QDate today = environment_.Now().date();
    // The pattern also matches longer prefixes: with prefix "app", a file "app2-…" loses no
    // prefix, its date fails to parse, and it is kept as today's.
    const QFileInfoList files =
        QDir(directory_).entryInfoList({prefix_ + u"*.log"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.suffix().compare(u"log"_s, Qt::CaseInsensitive) != 0)
            continue;
        // Whole days between the dates: the hour of the clean-up does not change what is kept.
        QString dateText = file.completeBaseName();
        if (const qsizetype at = dateText.indexOf(prefix_ + u'-'); at >= 0)
            dateText.remove(at, prefix_.size() + 1);
        // The single-letter pattern reads both padded and unpadded dates.
        QDate dated = QDate::fromString(dateText, u"yyyy-M-d"_s);
        if (!dated.isValid())
            dated = today;
        // With a retention of 14, a file dated 14 days back is kept and one dated 15 days back is
        // deleted.
        if (dated.daysTo(today) <= retention_ || dated >= today)
            continue;
        const QString path = directory_ + u'/' + file.fileName();
        if (LogCleanUpActions)
            WriteStamped(u"Auto Clean - Attempting to delete old log file: "_s + path);
        if (!QFile::remove(path))
            WriteStamped(u"Auto Clean - Failed to delete old log file (possibly in use): "_s +
                         path);
        else if (LogCleanUpActions)
            WriteStamped(u"Auto Clean - Deleted old log file: "_s + path);
    }
}

void TQMX_Logger::WriteEmptyLine()
{
    if (Level != 4)
        WriteLineAsIs(QString());
}

} // namespace farbidder::support
