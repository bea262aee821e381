// The targets that draw: one QApplication on the offscreen platform for the whole run, made
// before the first input, with the buy key's filter and the re-entrancy guard the program and
// the tests have. The warnings hostile input rightly causes are dropped, as in the other targets.
#include "devices/buykey.h"
#include "support/reentrancyguard.h"

#include <QApplication>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Never destroyed: at exit Qt's own globals of the GUI may already be gone.
    static QApplication* app = new QApplication(*argc, *argv);
    Q_UNUSED(app);
    farbidder::support::InstallReentrancyGuard();
    farbidder::devices::InstallBuyKey();
    return 0;
}
