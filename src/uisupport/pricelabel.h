#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

namespace farbidder::display {

// The price, which changes at every step of the clock. Unlike a QLabel, a new text only
// repaints this widget: it never asks the layout to place the screen again. The characters are
// drawn from images made once for each font size and colour: text this large is no longer taken
// from the font engine's glyph cache, and drawn as text every new price would hint and fill the
// outlines of all its characters again, 50 times a second. A price wider than the widget is drawn
// in smaller characters, so every digit of every price shows. Text colour and background are the
// palette's WindowText and Window.
class TPriceLabel : public QWidget {
public:
    explicit TPriceLabel(QWidget* parent = nullptr);

    QString Text() const { return text_; }
    // Repaints only when the text changes.
    void SetText(const QString& text);
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    // The widget's font, or a smaller one where the text would not fit its width.
    QFont DrawnFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QImage& Glyph(const QFont& drawn, QChar character);

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    // By pixel size and character: a few sizes at most, one per width of price.
    QHash<quint64, QImage> glyphs_;
};

} // namespace farbidder::display
