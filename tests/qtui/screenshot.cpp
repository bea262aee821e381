// Makes the picture of the clock screen in a running lot for the documentation:
// display_screenshot <file.png> [width height [price in cents]]
#include "qtui/clockscreen.h"
#include "runninglot.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Creating the screen cleans the log folder: keep the user's own out of it.
    qputenv("FARBIDDER_LOG_DIR", QDir::tempPath().toLocal8Bit() + "/farbidder-screenshot-logs");
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <file.png> [width height [price in cents]]\n", argv[0]);
        return 2;
    }
    const int width = argc >= 4 ? std::atoi(argv[2]) : 1024;
    const int height = argc >= 4 ? std::atoi(argv[3]) : 768;

    farbidder::display::TKlokSchermContext context;
    farbidder::test::FollowClockOne(context);
    farbidder::display::TfrmGUI screen(context);
    screen.resize(width, height);
    screen.show();
    farbidder::test::ShowRunningLot(screen);
    if (argc == 5)
        screen.ShowPrice(std::atoi(argv[4]));
    QApplication::processEvents();
    if (!screen.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
