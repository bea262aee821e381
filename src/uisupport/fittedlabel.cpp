#include "uisupport/fittedlabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace farbidder::display {

namespace {

// Below this share of its size a font is no longer read across a room: the text is cut instead.
constexpr double SmallestScale = 0.75;

} // namespace

TFittedLabel::TFitted TFittedLabel::Fitted() const
{
    const int room = contentsRect().width() - 2 * margin();
    QFont font = this->font();
    const int wanted = QFontMetrics(font).horizontalAdvance(text());
    if (wanted <= room || wanted == 0)
        return {font, text()};
    const int pixelSize = font.pixelSize();
    if (pixelSize > 0) {
        const double scale = std::max(SmallestScale, double(room) / double(wanted));
        font.setPixelSize(std::max(1, int(pixelSize * scale)));
    }
    return {font, QFontMetrics(font).elidedText(text(), Qt::ElideRight, room)};
}

void TFittedLabel::paintEvent(QPaintEvent* event)
{
    // Lines that wrap, or are broken on purpose, are the label's own business.
    if (wordWrap() || text().contains(u'\n')) {
        QLabel::paintEvent(event);
        return;
    }
    const TFitted fitted = Fitted();
    QPainter painter(this);
    painter.setFont(fitted.Font);
    painter.setPen(palette().color(foregroundRole()));
    const int m = margin();
    painter.drawText(contentsRect().adjusted(m, m, -m, -m), int(alignment()), fitted.Text);
}

} // namespace farbidder::display
