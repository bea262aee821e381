#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

namespace farbidder::display {

// The price, which changes at every step of the clock. Unlike a QLabel, a new text only
// repaints this widget: it never asks the layout to place the screen again. The characters are
// drawn from images made once for each font and colour: text this large is no longer taken from
// the font engine's glyph cache, and drawn as text every new price would hint and fill the
// outlines of all its characters again, 50 times a second. Text colour and background are the
// palette's WindowText and Window.
class TPriceLabel : public QWidget {
public:
    explicit TPriceLabel(QWidget* parent = nullptr);

    QString Text() const { return text_; }
    // Repaints only when the text changes.
    void SetText(const QString& text);
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QImage& Glyph(QChar character);

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    QHash<QChar, QImage> glyphs_;
};

} // namespace farbidder::display
