/*
 * Compares the widget's current window and text colours with the wanted ones and sets a new
 * palette only when either differs.
 */
#include "uisupport/screencolours.h"

#include <QPalette>
#include <QWidget>

namespace farbidder::display {

void SetColours(QWidget& widget, const QColor& background, const QColor& text)
{
    const QPalette& current = widget.palette();
    if (current.color(QPalette::Window) == background &&
        current.color(QPalette::WindowText) == text)
        return;
    // Copying keeps every other role of the current palette.
    QPalette palette = current;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget.setPalette(palette);
}

} // namespace farbidder::display
