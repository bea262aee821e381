#pragma once

namespace farbidder::test {

// Moves this thread into a network namespace of its own with only its loopback interface up.
// For targets whose code sends where the input says (a tagged frame names the peer's address):
// nothing they send can leave the machine or reach another program's sockets. Aborts when the
// system refuses.
void EnterOwnNetwork();

} // namespace farbidder::test
