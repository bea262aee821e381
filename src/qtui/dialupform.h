#pragma once

#include "support/dialupprocedure.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;

namespace farbidder::app {

// The window shown while a dial-up line is dialled: the progress texts, and "Annuler", which
// ends the wait for the line.
class TFrmDialup final : public QDialog, public support::IDialUpProgress {
    Q_OBJECT
public:
    explicit TFrmDialup(std::function<void()> cancel, QWidget* parent = nullptr);

    void AddLine(const QString& text) override;

private:
    QPlainTextEdit* memo_;
};

} // namespace farbidder::app
