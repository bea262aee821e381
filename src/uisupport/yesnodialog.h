#pragma once

#include "client/prompter.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace farbidder::app {

// The yes/no dialog: a question icon, the message centred and word-wrapped, and two buttons.
// Accepted means Yes.
class TDialog_frm : public QDialog {
    Q_OBJECT
public:
    explicit TDialog_frm(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    void SetCaptions(const TYesNoCaptions& captions);

    QPushButton* YesButton() const { return ok_; }
    QPushButton* NoButton() const { return cancel_; }

private:
    QLabel* message_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Asks the question modally; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text, const TYesNoCaptions& captions);

} // namespace farbidder::app
