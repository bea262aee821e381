#pragma once

namespace farbidder::app {

// The client holds the buyer's password in its memory: a crash must not write that memory to a
// core file (nor hand it to a crash collector), and no other process of the user may read it
// through the debugger interface. Called first thing in main; false when the kernel refused
// (the client runs on all the same).
bool KeepMemoryOutOfCoreDumps();

} // namespace farbidder::app
