#pragma once

#include "qtui/program.h"
#include "common/faketimer.h"
#include "hall/hall.h"
#include "common/scriptedprompter.h"
#include "support/clientsettings.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace farbidder::test {

// The whole program against a hall, used through its own forms. Its windows' timers and the
// controller's are fake; a buyer looks at the screen every 10 ms: he types the password when
// the log-in form is up (at most `Typings` times; then he gives up with "Annuler"), and lets
// the short waits pass (the log-in form's count-down, the progress form's start, the log-out's
// pause). The 15 s waits and the line watch pass only when a test fires them. Its lines leave
// from `address`.
struct ProgramRig {
    ProgramRig(const hall::THallConfig& hall, const QByteArray& address,
               const QStringList& arguments = {});
    ~ProgramRig();

    // Shows the program and starts it as its start timer would, half a second after it was made.
    void Start();
    // The live fake timer started with that interval, or null.
    FakeTimers::Timer* Timer(std::chrono::milliseconds interval) const
    {
        return timers.WithInterval(interval);
    }

    QTemporaryDir store;
    support::TRegInst settings;
    ScriptedPrompter prompter;
    FakeTimers timers;
    std::unique_ptr<app::TProgram> program;
    int Typings = 1;
    int Typed = 0;
    // Ends of the program; Terminate() counts here unless a test gives the program's own back.
    int Terminated = 0;
    QTimer buyer;
};

} // namespace farbidder::test
