#pragma once

#include "display/multilang.h"
#include "support/timer.h"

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

// The progress form shown modally while the buyer is being logged in. Shortly after it is shown
// its start-up timer runs the connect procedure, which reports its steps on the form and waits
// on the form's time-out; then the form closes.
class TfrmConnect : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds TimeOut{15000};
    static constexpr std::chrono::milliseconds StartupDelay{1000};

    TfrmConnect(const support::TRegInst& settings, IPrompter& prompter,
                const support::TimerFactory& timers = support::QtTimerFactory(),
                QWidget* parent = nullptr);
    ~TfrmConnect() override;

    // The log-in's connect procedure, run once by the start-up timer; the form closes with
    // Accepted after it.
    std::function<void()> ConnectProcedure;

    // Set when the time-out ran out; cleared when it starts again.
    bool TimedOut() const { return timedOut_; }

    // Started by the log-in before it shows the form.
    void StartStartup();
    void StartTimeOut();
    void StopTimeOut();
    // Pumps the event loop, starting the time-out anew, until done() holds or the time-out runs
    // out; returns done().
    bool WaitFor(const std::function<bool()>& done);

    // Shows a progress text (the first one makes the label appear).
    void ShowProgress(const QString& text);
    display::TMultiLang& Translation() { return *translation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void RunConnect();

    const support::TRegInst& settings_;
    std::unique_ptr<display::TMultiLang> translation_;
    std::unique_ptr<support::ITimer> tmrTimeout_;
    std::unique_ptr<support::ITimer> tmStartup_;
    TBusyIndicator* busy_;
    QLabel* lblMelding_;
    bool timedOut_ = false;
};

} // namespace farbidder::app
