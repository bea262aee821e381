/*
 * Watches every event of the application through one filter object and, the first time any widget
 * of a top-level window gets a paint event, writes one line with that window's object name and the
 * monotonic time to the standard error; the filter never consumes an event.
 */
#include "main/startupreport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace farbidder::app {

namespace {

class TFirstPaintReporter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // Any of the window's widgets: one that covers it whole may be painted alone.
        const QString name = static_cast<QWidget*>(watched)->window()->objectName();
        // Windows are told apart by object name only, so windows that share a name, or several
        // unnamed ones, report once together.
        if (painted_.contains(name))
            return false;
        painted_.insert(name);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "farbidder: painted %s %lld\n", qUtf8Printable(name),
                     static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stderr);
        return false;
    }

private:
    QSet<QString> painted_;
};

} // namespace

void ReportFirstPaints()
{
    // An empty value counts as unset.
    if (qEnvironmentVariableIsEmpty("FARBIDDER_STARTUP_REPORT"))
        return;
    QCoreApplication* application = QCoreApplication::instance();
    // Parented to the application, so the filter lives as long as it does; on the application
    // object it sees the events of every object.
    application->installEventFilter(new TFirstPaintReporter(application));
}

} // namespace farbidder::app
