#pragma once

#include <QSize>
#include <QString>

namespace farbidder::app {

class IPrompter;
class TSingleInstanceLock;

// Takes the single-instance lock; when another copy holds it (or the lock cannot be made) the
// buyer is told "Farbidder already started, it can only run once !", in a box and on the
// standard error, and the result is false:
// the program must end without creating anything. The other copy is left as it is.
bool ClaimSingleInstance(TSingleInstanceLock& lock, IPrompter& prompter);

// The windows need at least 1024 x 768 pixels (in the screen's own logical pixels, the ones the
// windows are laid out in).
bool ScreenLargeEnough(const QSize& screen);

// Tells the buyer "Minimum screen resolution is 1024 x 768." when the primary screen is smaller;
// the result says whether it was large enough.
bool CheckScreenSize(IPrompter& prompter);

} // namespace farbidder::app
