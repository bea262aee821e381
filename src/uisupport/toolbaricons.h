#pragma once

#include <QIcon>

namespace farbidder::app {

// The main window's toolbar pictures, drawn here rather than taken from a theme so that they look
// the same on every desktop.

// A clock button: the clock's number on a dial. Highlighted (the clock reopened) the dial is
// amber instead of blue, so the buyer sees it from across the room.
QIcon ClockButtonIcon(int clock, bool highlighted);
// Log in: an arrow into a door; log out: an arrow out of it.
QIcon LoginIcon();
QIcon LogoutIcon();
// The information box: an "i" in a circle.
QIcon InformationIcon();

} // namespace farbidder::app
