/*
 * The price is drawn as a row of cached per-character images. SetText schedules a repaint only
 * when the text differs. paintEvent places a box as wide as the summed advances by alignment_ and
 * draws each character's image in it. Glyph renders a missing character once into glyphs_ at the
 * widget's device pixel ratio. A font or palette change empties the cache, so the images are
 * rendered again with the new font and colours.
 */
#include "display/pricelabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace farbidder::display {

TPriceLabel::TPriceLabel(QWidget* parent) : QWidget(parent)
{
    // Opaque: a new price repaints this widget and nothing beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPriceLabel::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void TPriceLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The whole rect is filled first because the widget is opaque, and nothing beneath it clears
    // the old price.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QFontMetrics metrics(font());
    // The width comes from advances, not image widths, so an overhanging image overlaps the next
    // character as text would; advances 20, 20 and 12 give a 52-pixel box.
    int width = 0;
    for (const QChar character : text_)
        width += metrics.horizontalAdvance(character);
    const QRect line = QStyle::alignedRect(layoutDirection(), alignment_,
                                           QSize(width, metrics.height()), contentsRect());
    int x = line.left();
    for (const QChar character : text_) {
        painter.drawImage(QPoint(x, line.top()), Glyph(character));
        x += metrics.horizontalAdvance(character);
    }
}

void TPriceLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        glyphs_.clear();
    QWidget::changeEvent(event);
}

const QImage& TPriceLabel::Glyph(QChar character)
{
    // Keyed by character only, so the cache holds only while font and palette stay the same, which
    // changeEvent enforces.
    const auto found = glyphs_.constFind(character);
    if (found != glyphs_.constEnd())
        return *found;
    const QFontMetrics metrics(font());
    // Room for a character that reaches past its advance; transparent around it, so that
    // neighbours may overlap.
    const int width =
        std::max(metrics.horizontalAdvance(character), metrics.boundingRect(character).right() + 1);
    const qreal ratio = devicePixelRatioF();
    // Scaled by the device pixel ratio: 30×60 logical at ratio 2 gives 60×120 pixels, drawn back
    // at 30×60.
    QImage glyph(QSize(width, metrics.height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    glyph.setDevicePixelRatio(ratio);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Drawn on the baseline at ascent, so all images share a top edge and line up when placed at
    // line.top().
    painter.drawText(QPoint(0, metrics.ascent()), QString(character));
    painter.end();
    // The returned reference points into the hash, and paintEvent uses it at once, before any
    // later insertion can move it.
    return *glyphs_.insert(character, glyph);
}

} // namespace farbidder::display
