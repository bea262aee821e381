#include "ownnetwork.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace farbidder::test {

namespace {

[[noreturn]] void Fail(const char* step)
{
    std::fprintf(stderr, "cannot run in a network namespace of its own (%s: %s)\n", step,
                 std::strerror(errno));
    std::abort();
}

} // namespace

void EnterOwnNetwork()
{
    // Without root, a namespace of our own user gives the right to make one (only while the
    // process has a single thread, as the corpus replay has).
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        Fail("unshare");
    // A new namespace has its loopback interface down.
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        Fail("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(probe, SIOCGIFFLAGS, &request) != 0)
        Fail("SIOCGIFFLAGS");
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(probe, SIOCSIFFLAGS, &request) != 0)
        Fail("SIOCSIFFLAGS");
    close(probe);
}

} // namespace farbidder::test
