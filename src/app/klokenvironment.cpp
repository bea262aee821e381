/*
 * Builds the running program's environment: Qt timers, the system steady clock, the engine's
 * system environment, and the program file's path when a Qt application exists.
 */
#include "app/klokenvironment.h"

#include <QCoreApplication>

namespace farbidder::app {

TKlokEnvironment TKlokEnvironment::System()
{
    TKlokEnvironment environment;
    environment.Timers = support::QtTimerFactory();
    environment.Ticks = support::SystemSteadyClock();
    environment.Engine = engine::TEngineEnvironment::System();
    if (QCoreApplication::instance())
        environment.ProgramFile = QCoreApplication::applicationFilePath();
    return environment;
}

} // namespace farbidder::app
