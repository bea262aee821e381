/*
 * A spinning-arc widget: a QTimer advances angle_ and asks for a repaint, and paintEvent draws a
 * track ring with a highlighted arc at that angle. Start and Stop only switch the timer, and
 * paintEvent draws nothing while the timer is stopped, so the widget is blank then.
 */
#include "uisupport/busyindicator.h"

#include <QPainter>

namespace farbidder::app {

namespace {

// With 80 ms frames, 12 steps of 30 degrees make one full turn in 960 ms.
constexpr int kStepDegrees = 30;
constexpr int kFrameMs = 80;
constexpr int kArcDegrees = 100;

} // namespace

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn_.setInterval(kFrameMs);
    connect(&turn_, &QTimer::timeout, this, [this] {
        // Kept between 0 and 330, so the angle never grows without bound.
        angle_ = (angle_ + kStepDegrees) % 360;
        update();
    });
}

void TBusyIndicator::Start()
{
    turn_.start();
    update();
}

void TBusyIndicator::Stop()
{
    // The repaint after stopping clears the last frame, since paintEvent draws nothing once the
    // timer is idle.
    turn_.stop();
    update();
}

void TBusyIndicator::paintEvent(QPaintEvent*)
{
    if (!IsRunning())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    // The stroke scales with the widget but is at least 2 pixels; at the 24 by 24 size hint it is
    // 3.
    const qreal pen = std::max(2.0, side / 8.0);
    // Inset by half the pen so the stroke stays inside the widget: at 24 by 24 the box starts at
    // 1.5 and is 21 wide.
    const QRectF box((width() - side) / 2.0 + pen / 2, (height() - side) / 2.0 + pen / 2,
                     side - pen, side - pen);
    const QColor track = palette().color(QPalette::Mid);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree, counter-clockwise; the arc turns clockwise.
    painter.drawArc(box, -angle_ * 16, -kArcDegrees * 16);
}

} // namespace farbidder::app
