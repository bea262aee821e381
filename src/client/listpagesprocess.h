#pragma once

#include "client/listpagewindows.h"

#include <QObject>
#include <QString>
#include <functional>

class QProcess;

namespace farbidder::app {

// The list pages' browser in a program of its own (farbidder-lists), started when the first page
// is asked for: the client itself never loads the browser or OpenGL, so it stays small while the
// buyer watches the clock, and a browser that fails cannot take the clock down with it. Each
// request is one line on the program's input. Once the buyer has closed every page the program
// says "idle <requests read>"; when that count is all that was sent, its input is closed and it
// ends, and the next page starts it afresh. Closing the input is also how it ends with the
// client, or when the client dies.
class TListPagesProcess final : public IListPageWindows {
public:
    explicit TListPagesProcess(QString program = DefaultProgram());
    ~TListPagesProcess() override;
    TListPagesProcess(const TListPagesProcess&) = delete;
    TListPagesProcess& operator=(const TListPagesProcess&) = delete;

    // False when the program is not there to run. A start that fails, or a program that stops
    // while it should be running, raises OnFailure instead.
    bool Open(const TListPageRequest& request) override;

    // Beside the client's own executable, else where the package puts it.
    static QString DefaultProgram();

    // The program could not be started or stopped unexpectedly; the reason.
    std::function<void(const QString& reason)> OnFailure;

private:
    void Launch();
    void ReadReports(QProcess* process);
    void Finished(QProcess* process);

    QString program_;
    // Parent of every copy of the program: the current one and those ending after their last
    // page.
    QObject processes_;
    QProcess* current_ = nullptr;
    int sent_ = 0;
};

} // namespace farbidder::app
