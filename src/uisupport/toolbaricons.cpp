/*
 * Paints the toolbar icons with QPainter on transparent 32-unit squares. Each public function
 * hands a drawing lambda to Drawn, which runs it at scale 1 and again at scale 2, so the icon
 * holds a 32 and a 64 pixel pixmap. The shared Door and Arrow pieces build the log-in and log-out
 * pictures.
 */
#include "uisupport/toolbaricons.h"

#include <QPainter>
#include <QPixmap>

namespace farbidder::app {

namespace {

constexpr int kSide = 32;
const QColor kBlue(0x1f, 0x4e, 0x8c);
const QColor kAmber(0xff, 0xb3, 0x00);
const QColor kGreen(0x2e, 0x8b, 0x3a);
const QColor kRed(0xb7, 0x1c, 0x1c);

// Draws at twice the size as well, so the picture stays sharp on a high-density screen.
template <typename Paint> QIcon Drawn(Paint paint)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(kSide * scale, kSide * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling the painter lets every drawing use the same 32-unit coordinates at both sizes.
        painter.scale(scale, scale);
        paint(painter);
        // Painting is finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void Door(QPainter& painter)
{
    painter.setPen(QPen(Qt::darkGray, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF{{14, 6}, {26, 6}, {26, 26}, {14, 26}});
}

void Arrow(QPainter& painter, qreal from, qreal to, const QColor& colour)
{
    painter.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(from, 16), QPointF(to, 16));
    // The head's barbs lie behind the tip. Drawn from 3 to 20, head is -6, so the barbs meet the
    // tip from x 14 and point right, into the door. From 20 to 3, the barbs sit at x 9 and point
    // left.
    const qreal head = to > from ? -6 : 6;
    painter.drawPolyline(QPolygonF{{to + head, 10}, {to, 16}, {to + head, 22}});
}

} // namespace

QIcon ClockButtonIcon(int clock, bool highlighted)
{
    return Drawn([clock, highlighted](QPainter& painter) {
        painter.setPen(QPen(highlighted ? Qt::black : Qt::white, 1.5));
        painter.setBrush(highlighted ? kAmber : kBlue);
        // A 2-unit margin keeps the 1.5-wide outline inside the square.
        painter.drawEllipse(QRectF(2, 2, kSide - 4, kSide - 4));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(highlighted ? Qt::black : Qt::white);
        painter.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, QString::number(clock));
    });
}

QIcon LoginIcon()
{
    return Drawn([](QPainter& painter) {
        Door(painter);
        Arrow(painter, 3, 20, kGreen);
    });
}

QIcon LogoutIcon()
{
    return Drawn([](QPainter& painter) {
        Door(painter);
        Arrow(painter, 20, 3, kRed);
    });
}

QIcon InformationIcon()
{
    return Drawn([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBlue);
        painter.drawEllipse(QRectF(2, 2, kSide - 4, kSide - 4));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(14, 7, 4, 4));
        painter.drawRoundedRect(QRectF(14, 13, 4, 12), 1, 1);
    });
}

} // namespace farbidder::app
