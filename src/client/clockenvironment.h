#pragma once

#include "devices/buttonboard.h"
#include "engine/clockengine.h"
#include "support/timer.h"

#include <functional>
#include <memory>

namespace farbidder::app {

// What the clock controller takes from its surroundings; tests give it fake timers, a clock they
// move by hand and their own loopback address.
struct TKlokEnvironment {
    // The check-alive, answer and relogin timers and the logger's clean-up.
    support::TimerFactory Timers;
    // Round trips of the line checks.
    support::SteadyClock Ticks;
    // The engine's; its command line and log folder serve the controller too.
    engine::TEngineEnvironment Engine;
    // The program file whose version items give the version sent at log-in.
    QString ProgramFile;
    // The LANGUAGE setting: 1 French, 2 English, 3 Polish, 4 French, 5 Dutch.
    int Language = 1;
    // The local address every line leaves from; empty: the system chooses.
    QByteArray NetworkInterface;
    // The hall's push-button board, used in slave mode only; none: every button reads released.
    // The system's is the input device at FARBIDDER_BOARD_DEVICE, or the one with the board's
    // serial number.
    std::function<std::unique_ptr<devices::IButtonBoard>()> Board;

    // Qt's timers, the monotonic clock, the engine's system environment and the running program.
    static TKlokEnvironment System();
};

} // namespace farbidder::app
