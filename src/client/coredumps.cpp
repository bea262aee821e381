#include "client/coredumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace farbidder::app {

bool KeepMemoryOutOfCoreDumps()
{
    // Not dumpable: no core at all, whatever the core pattern (a pipe to a collector ignores
    // the size limit), and no ptrace by the same user. The limit covers a pattern that writes
    // a file, also for what this process starts.
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && limited;
}

} // namespace farbidder::app
