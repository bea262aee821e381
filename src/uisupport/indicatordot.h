#pragma once

#include <QColor>
#include <QWidget>

namespace farbidder::display {

// One of the three round dots that count the wait at the minimum price.
class TIndicatorDot : public QWidget {
public:
    explicit TIndicatorDot(QWidget* parent = nullptr);

    QColor Colour() const { return colour_; }
    // Repaints only when the colour changes.
    void SetColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

} // namespace farbidder::display
