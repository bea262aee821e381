// The code under test may start timers or post events: one application object for the whole
// run, made before the first input, as in the program. The warnings hostile input rightly
// causes are dropped: millions of them would only slow the run and bury the fuzzer's report.
#include <QCoreApplication>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}
