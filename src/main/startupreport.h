#pragma once

namespace farbidder::app {

// For measuring the start-up from outside: with FARBIDDER_STARTUP_REPORT set, the first paint
// in each top-level window writes "farbidder: painted <object name> <ns>" to the standard error,
// the time read from the monotonic clock (CLOCK_MONOTONIC, the clock a starting process reads
// too). Without the variable nothing is watched.
void ReportFirstPaints();

} // namespace farbidder::app
