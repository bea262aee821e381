#pragma once

#include "wireoptions.h"

#include <QIODevice>

namespace farbidder::wire {

// Each returns the process exit code: 0 when every line encoded / something decoded.
int RunEncode(const WireOptions& options, QIODevice& in, QIODevice& out, QIODevice& err);
int RunDecode(const WireOptions& options, QIODevice& in, QIODevice& out);
// Runs until the process is stopped; 1 when it cannot listen.
int RunProxy(const WireOptions& options, QIODevice& out, QIODevice& err);

} // namespace farbidder::wire
