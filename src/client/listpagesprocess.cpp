#include "client/listpagesprocess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

constexpr char kProgramName[] = "farbidder-lists";
// The program closes its windows and its browser when its input ends.
constexpr int kEndWaitMs = 3000;

} // namespace

TListPagesProcess::TListPagesProcess(QString program) : program_(std::move(program)) {}

TListPagesProcess::~TListPagesProcess()
{
    // Shutting down: the event loop no longer runs, so the end is waited for here. The copy is
    // no longer current, so its end is not taken for a failure.
    QProcess* process = std::exchange(current_, nullptr);
    if (process && process->state() != QProcess::NotRunning) {
        process->closeWriteChannel();
        if (!process->waitForFinished(kEndWaitMs))
            process->kill();
    }
}

QString TListPagesProcess::DefaultProgram()
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString beside = here + u'/' + QLatin1StringView(kProgramName);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return here + u"/../libexec/farbidder/"_s + QLatin1StringView(kProgramName);
}

bool TListPagesProcess::Open(const TListPageRequest& request)
{
    if (!current_) {
        if (!QFileInfo(program_).isExecutable()) {
            qWarning("farbidder: %s cannot be run", qUtf8Printable(program_));
            return false;
        }
        Launch();
        // A start that failed at once has been reported.
        if (!current_)
            return true;
    }
    // Written as soon as the program runs.
    current_->write(request.ToLine());
    ++sent_;
    return true;
}

void TListPagesProcess::Launch()
{
    current_ = new QProcess(&processes_);
    sent_ = 0;
    QProcess* process = current_;
    // Its messages go where the client's go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::readyReadStandardOutput, &processes_,
                     [this, process] { ReadReports(process); });
    QObject::connect(process, &QProcess::finished, &processes_,
                     [this, process] { Finished(process); });
    QObject::connect(process, &QProcess::errorOccurred, &processes_,
                     [this, process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             Finished(process);
                     });
    process->start(program_, {});
}

void TListPagesProcess::ReadReports(QProcess* process)
{
    while (process->canReadLine()) {
        const QByteArray line = process->readLine().trimmed();
        if (process != current_ || !line.startsWith("idle "))
            continue;
        // A page asked for after the program went idle keeps it running.
        bool ok = false;
        if (line.mid(5).toInt(&ok) == sent_ && ok) {
            process->closeWriteChannel();
            current_ = nullptr;
        }
    }
}

void TListPagesProcess::Finished(QProcess* process)
{
    const bool unexpected = process == current_;
    if (unexpected)
        current_ = nullptr;
    process->deleteLater();
    if (!unexpected || !OnFailure)
        return;
    if (process->error() == QProcess::FailedToStart)
        OnFailure(program_ + u" could not be started: "_s + process->errorString());
    else if (process->exitStatus() == QProcess::CrashExit)
        OnFailure(program_ + u" crashed"_s);
    else
        OnFailure(program_ + u" ended with code "_s + QString::number(process->exitCode()));
}

} // namespace farbidder::app
