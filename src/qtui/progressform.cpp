/*
 * Builds the log-in progress dialog: a busy indicator beside a label that stays hidden until the
 * first progress text. The texts take the settings' language each time the dialog is shown, the
 * indicator runs only while it is visible, and a cancel is reported only for a dialog that was on
 * screen.
 */
#include "qtui/progressform.h"

#include "uisupport/busyindicator.h"
#include "uisupport/logo.h"
#include "uisupport/wordlists.h"
#include "support/clientsettings.h"

#include <QHBoxLayout>
#include <QLabel>

namespace farbidder::app {

using namespace Qt::StringLiterals;

TfrmConnect::TfrmConnect(const support::TRegInst& settings, IPrompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings), busy_(new TBusyIndicator),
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
}

TfrmConnect::~TfrmConnect() = default;

void TfrmConnect::ShowProgress(const QString& text)
{
    lblMelding_->setText(text);
    lblMelding_->show();
}

void TfrmConnect::reject()
{
    // Read before QDialog::reject() hides the dialog, so rejecting a hidden dialog does not call
    // OnCancel.
    const bool shown = isVisible();
    QDialog::reject();
    if (shown && OnCancel)
        OnCancel();
}

void TfrmConnect::showEvent(QShowEvent* event)
{
    // The settings count languages from 1, the translation from 0.
    translation_->SetActiveLanguage(settings_.Language - 1);
    busy_->Start();
    QDialog::showEvent(event);
}

void TfrmConnect::hideEvent(QHideEvent* event)
{
    busy_->Stop();
    QDialog::hideEvent(event);
}

} // namespace farbidder::app
