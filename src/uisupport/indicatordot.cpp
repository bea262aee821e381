#include "uisupport/indicatordot.h"

#include "uisupport/screencolours.h"

#include <QPainter>

namespace farbidder::display {

TIndicatorDot::TIndicatorDot(QWidget* parent) : QWidget(parent), colour_(colour::Black)
{
    // Opaque: a dot that changes colour repaints itself and nothing beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TIndicatorDot::SetColour(const QColor& colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void TIndicatorDot::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour::Black);
    painter.setRenderHint(QPainter::Antialiasing);
    const int diameter = std::min(width(), height()) * 2 / 3;
    QRect circle(0, 0, diameter, diameter);
    circle.moveCenter(rect().center());
    // A black dot still shows its place: a thin grey ring around it.
    painter.setPen(QPen(colour::Grey, std::max(1, diameter / 20)));
    painter.setBrush(colour_);
    painter.drawEllipse(circle);
}

} // namespace farbidder::display
