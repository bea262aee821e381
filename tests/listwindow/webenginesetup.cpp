// The browser tests' set-up, before the test runner makes the application object: Chromium cannot
// use its sandbox as root, and Qt WebEngine wants shared OpenGL contexts.
#include <QCoreApplication>

namespace {

const bool kWebEngineReady = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace
