/*
 * Runs two start-up checks, a single-instance lock and a minimum primary-screen size, and each
 * reports a refusal through the prompter and returns false.
 */
#include "app/startupchecks.h"

#include "app/instancelock.h"
#include "app/prompter.h"

#include <QGuiApplication>
#include <QScreen>

namespace farbidder::app {

using namespace Qt::StringLiterals;

bool ClaimSingleInstance(TSingleInstanceLock& lock, IPrompter& prompter)
{
    if (lock.Acquire())
        return true;
    prompter.Error(u"Farbidder already started, it can only run once !"_s);
    return false;
}

bool ScreenLargeEnough(const QSize& screen)
{
    // Both sides must reach the minimum: 1024 x 768 passes, while 1023 x 768 or 1280 x 720 fails.
    return screen.width() >= 1024 && screen.height() >= 768;
}

bool CheckScreenSize(IPrompter& prompter)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && ScreenLargeEnough(screen->geometry().size()))
        return true;
    prompter.Information(u"Minimum screen resolution is 1024 x 768."_s);
    return false;
}

} // namespace farbidder::app
