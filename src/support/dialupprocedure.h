#pragma once

#include "support/dialup.h"
#include "support/timer.h"

#include <QString>
#include <memory>

class QEventLoop;

namespace farbidder::support {

// The window that shows the progress of dialling ("Connecting ...", with a Cancel button that
// calls TDialUpProcedure::Cancel). Closing it is destroying it.
class IDialUpProgress {
public:
    virtual ~IDialUpProgress() = default;
    virtual void AddLine(const QString& text) = 0;
};
using DialUpProgressFactory = std::function<std::unique_ptr<IDialUpProgress>()>;

// The dial-up step of the log-in: finds the chosen entry, takes over a connection of it that is
// already up, or dials it and waits up to DialUpTimeOut while the event loop runs. The connected
// flag, once set, stays set for the rest of the run, so later log-ins do not dial again.
class TDialUpProcedure {
public:
    static constexpr std::chrono::milliseconds DialUpTimeOut{60000};

    TDialUpProcedure(TDialUp& dialUp, DialUpProgressFactory progress,
                     const TimerFactory& timers = QtTimerFactory());

    // Returns the connected flag.
    bool Run(const QString& chosenEntry);
    // Ends the wait at once; a dial still in progress is hung up.
    void Cancel();

    bool Connected() const { return connected_; }
    bool ProgressShown() const { return progress_ != nullptr; }

private:
    void AddLine(const QString& text);
    void EndWait();
    void Adopt(const QString& handle, int state, const QString& entry);

    TDialUp& dialUp_;
    DialUpProgressFactory createProgress_;
    std::unique_ptr<IDialUpProgress> progress_;
    std::unique_ptr<ITimer> timeOut_;
    QEventLoop* wait_ = nullptr;
    QString chosen_;
    bool connected_ = false;
    bool cancelled_ = false;
};

} // namespace farbidder::support
