#pragma once

#include "uisupport/widgettranslation.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;

namespace farbidder::support {
class TRegInst;
}

namespace farbidder::app {

class IPrompter;
class TBusyIndicator;

// The progress form shown while the buyer is being logged in: it shows the connect steps'
// progress and nothing else. The steps, their waits and time-outs belong to the log-in; the form
// neither runs nor times them, so hiding or minimising it changes nothing in the log-in. Closing
// it (Escape) is the buyer giving up: OnCancel tells the log-in.
class TfrmConnect : public QDialog {
    Q_OBJECT
public:
    TfrmConnect(const support::TRegInst& settings, IPrompter& prompter, QWidget* parent = nullptr);
    ~TfrmConnect() override;

    // The buyer closed the form while it was shown.
    std::function<void()> OnCancel;

    // Shows a progress text (the first one makes the label appear).
    void ShowProgress(const QString& text);
    display::TMultiLang& Translation() { return *translation_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const support::TRegInst& settings_;
    std::unique_ptr<display::TMultiLang> translation_;
    TBusyIndicator* busy_;
    QLabel* lblMelding_;
};

} // namespace farbidder::app
