/*
 * Implements the modal progress dialog: a busy indicator, a label hidden until the first progress
 * text, and two timers. The start-up timer runs the connect procedure once and then accepts the
 * dialog. Each WaitFor call restarts the time-out timer, which only raises a flag that the wait
 * loop reads. Showing the dialog sets its language and starts the indicator; hiding it stops both
 * timers and the indicator.
 */
#include "app/frmconnect.h"

#include "app/busyindicator.h"
#include "app/logo.h"
#include "app/wordlists.h"
#include "support/reginst.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

// The number of passes over pending events after the form is shown, so it can paint.
constexpr int kEventPumps = 3;

} // namespace

TfrmConnect::TfrmConnect(const support::TRegInst& settings, IPrompter& prompter,
                         const support::TimerFactory& timers, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings), tmrTimeout_(timers()), tmStartup_(timers()), busy_(new TBusyIndicator),
      lblMelding_(new QLabel(u"Un moment svp, connexion en cours..."_s))
{
    setObjectName(u"frmConnect"_s);
    setWindowTitle(u"Farbidder"_s);
    setWindowIcon(ApplicationIcon());
    setMinimumSize(377, 40);

    busy_->setObjectName(u"imgBusy"_s);
    busy_->setFixedSize(28, 28);
    lblMelding_->setObjectName(u"lblMelding"_s);
    lblMelding_->hide();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(busy_);
    layout->addSpacing(8);
    layout->addWidget(lblMelding_, 1);

    translation_ = NewTranslation(this, u"frm_connect"_s, prompter);

    // The time-out only raises the flag; WaitFor sees it on its next pass.
    tmrTimeout_->OnTimeout = [this] {
        timedOut_ = true;
        tmrTimeout_->Stop();
    };
    tmStartup_->OnTimeout = [this] { RunConnect(); };
}

TfrmConnect::~TfrmConnect() = default;

void TfrmConnect::StartStartup()
{
    tmStartup_->Start(StartupDelay);
}

void TfrmConnect::StartTimeOut()
{
    timedOut_ = false;
    tmrTimeout_->Start(TimeOut);
}

void TfrmConnect::StopTimeOut()
{
    tmrTimeout_->Stop();
}

bool TfrmConnect::WaitFor(const std::function<bool()>& done)
{
    StartTimeOut();
    // WaitForMoreEvents blocks until an event arrives, so the loop does not spin; when nothing
    // else comes, the time-out timer's own event wakes it.
    while (!done() && !timedOut_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    StopTimeOut();
    // done() is asked once more, so a condition met at the moment of the time-out still counts.
    return done();
}

void TfrmConnect::ShowProgress(const QString& text)
{
    lblMelding_->setText(text);
    lblMelding_->show();
}

void TfrmConnect::showEvent(QShowEvent* event)
{
    // The settings count languages from 1 and the translation from 0: Language 1 selects index 0.
    translation_->SetActiveLanguage(settings_.Language - 1);
    busy_->Start();
    QDialog::showEvent(event);
    for (int i = 0; i < kEventPumps; ++i)
        QCoreApplication::processEvents();
}

void TfrmConnect::hideEvent(QHideEvent* event)
{
    // Both timers stop, so a hidden form never runs the connect procedure later.
    tmrTimeout_->Stop();
    tmStartup_->Stop();
    busy_->Stop();
    QDialog::hideEvent(event);
}

void TfrmConnect::RunConnect()
{
    // Stopped before the procedure runs, because its waits pump events and the timer must not fire
    // it again meanwhile.
    tmStartup_->Stop();
    if (ConnectProcedure)
        ConnectProcedure();
    // The dialog is accepted even when the procedure failed; callers read the log-in state, not
    // the dialog result.
    accept();
}

} // namespace farbidder::app
