#pragma once

#include "support/timer.h"

#include <QFile>
#include <QString>
#include <memory>

namespace farbidder::support {

// What a logger needs from its surroundings; tests give it a fixed clock and hand-fired timers.
struct LoggerEnvironment {
    Clock Now = SystemClock();
    TimerFactory Timers = QtTimerFactory();
    QString ProgramFile; // named in each file's header; the running program when empty
};

// Writes time-stamped lines into one file per day, <directory>/<prefix>-<yyyy-MM-dd>.log, each
// file starting with a header that names the program and its version, and deletes files older
// than the retention once an hour.
class TQMX_BasicLogger {
public:
    static constexpr int KeepOpen = 0;    // mode 0: the day's file stays open, flushed per line
    static constexpr int OpenPerLine = 1; // mode 1: opened and closed for every line

    // The directory is created with all missing parents.
    explicit TQMX_BasicLogger(const QString& directory, LoggerEnvironment environment = {});
    virtual ~TQMX_BasicLogger();
    TQMX_BasicLogger(const TQMX_BasicLogger&) = delete;
    TQMX_BasicLogger& operator=(const TQMX_BasicLogger&) = delete;

    void EnableCleanUpTimer(bool enabled);
    void SetMode(int mode) { mode_ = mode; }
    // The file-name part of name, without folder and extension ("c:\x\Name.txt" gives "Name").
    void SetPrefix(const QString& name);
    void SetRetention(int days) { retention_ = days; }

    const QString& Directory() const { return directory_; }
    const QString& Prefix() const { return prefix_; }

    // Write a line for every clean-up attempt (failures are always written).
    bool LogCleanUpActions = true;

    // Deletes the files of this prefix dated more than the retention in days before today;
    // files whose name holds no date count as today's.
    void CleanUp();

protected:
    void WriteStamped(const QString& text);
    void WriteLineAsIs(const QString& line);

private:
    QString TodayFileName() const;
    QString HeaderLine() const;
    bool Open(const QString& name);
    void Append(const QString& line);

    LoggerEnvironment environment_;
    QString directory_;
    QFile file_;
    QString prefix_;
    QString lastHeaderFile_;
    std::unique_ptr<ITimer> cleanUpTimer_;
    int retention_ = 14;
    int mode_ = OpenPerLine;
};

class TQMX_Logger : public TQMX_BasicLogger {
public:
    using TQMX_BasicLogger::TQMX_BasicLogger;

    int Level = 0;

    // "hh:mm:ss.zzz text".
    void WriteLine(const QString& text) { WriteStamped(text); }
    // An empty line without time stamp; nothing at level 4.
    void WriteEmptyLine();
};

} // namespace farbidder::support
