#include "support/reentrancyguard.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>

namespace farbidder::support {

namespace {

int depth = 0;
bool reporting = false;
std::function<void(const QString&)> reentryHandler;

void Report(const char* what)
{
    // A report that itself ends up in an event loop must not report again.
    if (reporting)
        return;
    reporting = true;
    std::fprintf(stderr, "farbidder: %s while a network frame is being dispatched; stack:\n", what);
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    if (reentryHandler)
        reentryHandler(QString::fromLatin1(what));
    else
        std::abort();
    reporting = false;
}

} // namespace

TNetworkDispatch::TNetworkDispatch()
{
    ++depth;
}

TNetworkDispatch::~TNetworkDispatch()
{
    --depth;
}

bool TNetworkDispatch::Active()
{
    return depth > 0;
}

void InstallReentrancyGuard()
{
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!dispatcher || dispatcher->property("farbidderGuard").toBool())
        return;
    dispatcher->setProperty("farbidderGuard", true);
    // Every turn of every event loop, nested or not, passes one of the two: a wait announces
    // itself with aboutToBlock, a turn that does not wait with awake.
    const auto turn = [] { CheckNoNetworkDispatch("an event loop turned"); };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, turn,
                     Qt::DirectConnection);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, turn,
                     Qt::DirectConnection);
}

void CheckNoNetworkDispatch(const char* what)
{
    if (TNetworkDispatch::Active())
        Report(what);
}

void SetReentryHandler(std::function<void(const QString& what)> handler)
{
    reentryHandler = std::move(handler);
}

} // namespace farbidder::support
