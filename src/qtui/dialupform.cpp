/*
 * Shows a small always-on-top dialog whose read-only text box collects the dial-up progress texts
 * one line per call. Its single button runs the cancel function given to the constructor.
 */
#include "qtui/dialupform.h"

#include "uisupport/logo.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace farbidder::app {

using namespace Qt::StringLiterals;

// The cancel function is owned by the click connection, and this dialog is its context, so it is
// dropped with the dialog.
TFrmDialup::TFrmDialup(std::function<void()> cancel, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), memo_(new QPlainTextEdit)
{
    setObjectName(u"FrmDialup"_s);
    setWindowTitle(u"Connecting ..."_s);
    setWindowIcon(ApplicationIcon());
    resize(374, 187);
    memo_->setObjectName(u"Memo"_s);
    memo_->setReadOnly(true);
    auto* cancelButton = new QPushButton(u"Annuler"_s);
    cancelButton->setObjectName(u"BtnCancel"_s);
    connect(cancelButton, &QPushButton::clicked, this, std::move(cancel));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    // The stretch factor 1 gives the text box all spare height, keeping the button row at its
    // natural height.
    layout->addWidget(memo_, 1);
    layout->addLayout(buttons);
}

// Each call adds one paragraph, so a text containing "\r\n" shows as several lines.
void TFrmDialup::AddLine(const QString& text)
{
    // The system's texts break their lines with "\r\n".
    memo_->appendPlainText(QString(text).replace(u"\r\n"_s, u"\n"_s));
}

} // namespace farbidder::app
