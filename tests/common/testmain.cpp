// Every test program runs inside a QCoreApplication so that sockets, timers and event-loop
// waits behave as they do in the programs.
#include "support/reentrancyguard.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A nested event loop or modal box inside a network handler fails the run with its stack.
    farbidder::support::InstallReentrancyGuard();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
