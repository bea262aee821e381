/*
 * Draws a price text one character at a time from cached glyph images, shrinking the font until
 * the line fits. SetText stores the text and repaints only when it changes. paintEvent picks the
 * font through DrawnFont, aligns the line and stamps each character's image from Glyph. Glyph
 * renders each character once per pixel size into glyphs_, and changeEvent empties that cache when
 * the font or palette changes, since the images hold both.
 */
#include "uisupport/pricelabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace farbidder::display {

namespace {

// Sums the advance of each character alone, with no kerning between them, matching how paintEvent
// places the glyphs one by one.
int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    int width = 0;
    for (const QChar character : text)
        width += metrics.horizontalAdvance(character);
    return width;
}

} // namespace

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

QFont TPriceLabel::DrawnFont() const
{
    QFont drawn = font();
    const int room = contentsRect().width();
    const int wanted = TextWidth(QFontMetrics(drawn), text_);
    // Only fonts set in pixels are shrunk; a point-sized font, or a label with no room, is drawn
    // as is.
    if (wanted <= room || room <= 0 || drawn.pixelSize() <= 0)
        return drawn;
    // Glyph widths do not shrink exactly with the size: from the proportional guess down.
    int size = std::max(1, drawn.pixelSize() * room / wanted);
    // For example, with size 100, room 300 and wanted 400, the start is 75; the loop then steps
    // down one pixel at a time until the text fits or the size reaches 1.
    drawn.setPixelSize(size);
    while (size > 1 && TextWidth(QFontMetrics(drawn), text_) > room)
        drawn.setPixelSize(--size);
    return drawn;
}

void TPriceLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The widget is opaque, so the whole background is filled before the glyphs are stamped.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QFont drawn = DrawnFont();
    const QFontMetrics metrics(drawn);
    const QRect line =
        QStyle::alignedRect(layoutDirection(), alignment_,
                            QSize(TextWidth(metrics, text_), metrics.height()), contentsRect());
    int x = line.left();
    for (const QChar character : text_) {
        // Glyph's reference points into the cache and is used before the next Glyph call can
        // insert entries and move them.
        painter.drawImage(QPoint(x, line.top()), Glyph(drawn, character));
        x += metrics.horizontalAdvance(character);
    }
}

void TPriceLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        glyphs_.clear();
    QWidget::changeEvent(event);
}

const QImage& TPriceLabel::Glyph(const QFont& drawn, QChar character)
{
    // The pixel size is shifted above the 16-bit character code: size 40 and 'A' (0x41) give 40 <<
    // 16 | 0x41. Only the size enters the key, so changeEvent must clear the cache on any font
    // change.
    const quint64 key = quint64(quint32(drawn.pixelSize())) << 16 | character.unicode();
    const auto found = glyphs_.constFind(key);
    if (found != glyphs_.constEnd())
        return *found;
    const QFontMetrics metrics(drawn);
    // Room for a character that reaches past its advance; transparent around it, so that
    // neighbours may overlap.
    const int width =
        std::max(metrics.horizontalAdvance(character), metrics.boundingRect(character).right() + 1);
    // Rendered at the device pixel ratio so glyphs stay sharp on high-density screens; the image
    // size is in device pixels.
    const qreal ratio = devicePixelRatioF();
    QImage glyph(QSize(width, metrics.height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    glyph.setDevicePixelRatio(ratio);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setFont(drawn);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPoint(0, metrics.ascent()), QString(character));
    painter.end();
    // Returns a reference into the hash, valid only until the next insertion.
    return *glyphs_.insert(key, glyph);
}

} // namespace farbidder::display
