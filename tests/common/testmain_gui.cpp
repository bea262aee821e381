// Test programs with widgets run inside a QApplication, on the offscreen platform unless told
// otherwise, so that they need no display (test discovery at build time included).
#include "support/reentrancyguard.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A nested event loop or modal box inside a network handler fails the run with its stack.
    farbidder::support::InstallReentrancyGuard();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
