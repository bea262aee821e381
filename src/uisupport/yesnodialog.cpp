/*
 * Builds the modal yes/no dialog in code. The icon and the word-wrapped message sit in one row
 * above two centred buttons; Yes accepts and No rejects. AskYesNo shows a dialog on the stack and
 * maps Accepted to true.
 */
#include "uisupport/yesnodialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace farbidder::app {

using namespace Qt::StringLiterals;

TDialog_frm::TDialog_frm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      message_(new QLabel), ok_(new QPushButton), cancel_(new QPushButton)
{
    // Object names let a translation find the dialog and its parts by name.
    setObjectName(u"Dialog_frm"_s);
    setWindowTitle(u"Farbidder"_s);
    setMinimumSize(321, 152);

    auto* icon = new QLabel;
    icon->setObjectName(u"Image1"_s);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    message_->setObjectName(u"lblMessage"_s);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    QFont font = message_->font();
    font.setPixelSize(16);
    message_->setFont(font);

    ok_->setObjectName(u"Ok_btn"_s);
    cancel_->setObjectName(u"Cancel_btn"_s);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* text = new QHBoxLayout;
    text->addWidget(icon);
    text->addWidget(message_, 1);
    auto* buttons = new QHBoxLayout;
    // Stretches on both sides keep the buttons together in the middle.
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives extra height to the message row, not to the buttons.
    layout->addLayout(text, 1);
    layout->addLayout(buttons);
    // Only a button already inside the dialog can be its default button.
    ok_->setDefault(true);
}

void TDialog_frm::SetMessage(const QString& text)
{
    message_->setText(text);
}

void TDialog_frm::SetCaptions(const TYesNoCaptions& captions)
{
    ok_->setText(captions.Yes);
    cancel_->setText(captions.No);
}

bool AskYesNo(QWidget* parent, const QString& text, const TYesNoCaptions& captions)
{
    TDialog_frm dialog(parent);
    dialog.SetMessage(text);
    dialog.SetCaptions(captions);
    // A dialog closed without the Yes button, Escape included, counts as No.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace farbidder::app
