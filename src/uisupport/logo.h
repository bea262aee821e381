#pragma once

#include <QIcon>

class QWidget;

namespace farbidder::app {

// The program's own picture, an auction clock's ring of lights around a fish: the window icon,
// and the logo of the log-in form and the about box.
QIcon ApplicationIcon();
QWidget* NewLogo(int side, QWidget* parent = nullptr);

} // namespace farbidder::app
