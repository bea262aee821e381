#pragma once

#include "support/timer.h"

namespace farbidder::engine {

// Timers of the Qt event loop that keep to the millisecond (Qt::PreciseTimer), for the clock
// steps; the support timers are coarse and may fire 5 % late.
support::TimerFactory PreciseTimerFactory();

} // namespace farbidder::engine
