#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace farbidder::display {

// A label for a text from the wire, which can be of any length: a text wider than the label is
// drawn in a smaller font, down to three quarters of the label's own, and what still does not
// fit ends in "…". The label's text stays the whole text, and a text set again unchanged
// repaints nothing, as with any label.
class TFittedLabel : public QLabel {
public:
    using QLabel::QLabel;

    struct TFitted {
        QFont Font;
        QString Text;
    };
    // The font and the text as drawn on one line at the label's present width.
    TFitted Fitted() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace farbidder::display
