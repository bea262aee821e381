// The bare Qt widgets programs the client is measured beside, reporting their first paints as the
// client does (FARBIDDER_STARTUP_REPORT) and running until they are ended:
//   farbidder_bench_baseline          a 1024 x 768 window named "baseline" with a label, as bare
//                                     as the client's own process (no browser, no OpenGL);
//   farbidder_bench_baseline_web URL  the same, built with Qt WebEngine and its shared OpenGL
//                                     contexts as the list pages' program is, and with a URL a
//                                     browser view of that page in a second window.
#include "main/startupreport.h"

#include <QApplication>
#include <QLabel>
#include <memory>
#include <unistd.h>
#ifdef FARBIDDER_BASELINE_WEB
#include <QWebEngineView>
#endif

int main(int argc, char** argv)
{
#ifdef FARBIDDER_BASELINE_WEB
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QApplication application(argc, argv);
    farbidder::app::ReportFirstPaints();
    QLabel window(QStringLiteral("baseline"));
    window.setObjectName(QStringLiteral("baseline"));
    window.resize(1024, 768);
    window.show();
#ifdef FARBIDDER_BASELINE_WEB
    std::unique_ptr<QWebEngineView> page;
    if (argc > 1) {
        page = std::make_unique<QWebEngineView>();
        page->setObjectName(QStringLiteral("page"));
        page->resize(1024, 768);
        page->load(QUrl(QString::fromLocal8Bit(argv[1])));
        page->show();
    }
#endif
    return application.exec();
}
