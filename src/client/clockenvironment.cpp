/*
 * Builds the controller's real surroundings: Qt timers, the steady system clock, the engine's
 * system environment and, when a Qt application exists, the running program's path. The hall board
 * is a factory, so no device is opened until it is called.
 */
#include "client/clockenvironment.h"

#include "client/clockcontroller.h"
#include "devices/evdevboard.h"

#include <QCoreApplication>

namespace farbidder::app {

TKlokEnvironment TKlokEnvironment::System()
{
    TKlokEnvironment environment;
    environment.Timers = support::QtTimerFactory();
    environment.Ticks = support::SystemSteadyClock();
    environment.Engine = engine::TEngineEnvironment::System();
    // Without a QCoreApplication the program file stays empty.
    if (QCoreApplication::instance())
        environment.ProgramFile = QCoreApplication::applicationFilePath();
    // Read only in slave mode, from the first clock start on.
    environment.Board = [] {
        return devices::THallBoardDevice::FromEnvironment(TdmKlok::BoardSerialNumber);
    };
    return environment;
}

} // namespace farbidder::app
