/*
 * Start-up checks for a second running copy and for a primary screen that is too small. Each
 * failure is reported to the buyer through the prompter and turned into a false result, so the
 * caller can stop.
 */
#include "client/startupchecks.h"

#include "client/instancelock.h"
#include "client/prompter.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

namespace farbidder::app {

using namespace Qt::StringLiterals;

bool ClaimSingleInstance(TSingleInstanceLock& lock, IPrompter& prompter)
{
    if (lock.Acquire())
        return true;
    // Also for whoever started it from a terminal or a service, where a box may be seen by
    // nobody.
    const QString text = u"Farbidder already started, it can only run once !"_s;
    std::fprintf(stderr, "farbidder: %s\n", qUtf8Printable(text));
    // When no other copy holds the lock, the lock itself failed, and its own error is printed as
    // well.
    if (!lock.HeldElsewhere())
        std::fprintf(stderr, "farbidder: the single-instance lock: %s\n",
                     qUtf8Printable(lock.Error()));
    prompter.Error(text);
    return false;
}

bool ScreenLargeEnough(const QSize& screen)
{
    // Both sides must reach the minimum: 1280 x 720 fails on its height.
    return screen.width() >= 1024 && screen.height() >= 768;
}

bool CheckScreenSize(IPrompter& prompter)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the check fails just as it does for a small one.
    if (screen && ScreenLargeEnough(screen->geometry().size()))
        return true;
    prompter.Information(u"Minimum screen resolution is 1024 x 768."_s);
    return false;
}

} // namespace farbidder::app
