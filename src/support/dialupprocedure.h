#pragma once

#include "support/dialup.h"
#include "support/timer.h"

#include <QString>
#include <functional>
#include <memory>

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
// already up, or dials it and waits up to DialUpTimeOut for the line. Nothing waits in a nested
// event loop: the end comes as an event. The connected flag, once set, stays set for the rest of
// the run, so later log-ins do not dial again.
class TDialUpProcedure {
public:
    static constexpr std::chrono::milliseconds DialUpTimeOut{60000};

    TDialUpProcedure(TDialUp& dialUp, DialUpProgressFactory progress,
                     const TimerFactory& timers = QtTimerFactory());

    // `done` runs once with the connected flag: at once when there is nothing to dial, else when
    // the line is up, the time-out has passed or the dial was cancelled. A run still waiting is
    // cancelled by a new one.
    void Run(const QString& chosenEntry, std::function<void(bool connected)> done);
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
    // Set while a dial waits for its line.
    std::function<void(bool connected)> done_;
    QString chosen_;
    bool connected_ = false;
};

} // namespace farbidder::support
