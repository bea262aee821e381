/*
 * Shows a frameless, fixed-size about dialog inside a boxed frame, with the logo, the product name
 * in large bold type, a one-line description and an OK button. When the dialog is built, a
 * translation object for the "about_box" word list is set to the chosen language. While the dialog
 * is on show, the product label carries the file version after the name. showEvent saves the
 * label's text and hideEvent restores it, so a second showing never appends the version twice.
 */
#include "qtui/aboutbox.h"

#include "uisupport/logo.h"
#include "uisupport/wordlists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace farbidder::app {

using namespace Qt::StringLiterals;

TAboutBox::TAboutBox(int language, const QString& fileVersion, IPrompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), fileVersion_(fileVersion),
      lblProductName_(new QLabel(u"Farbidder"_s))
{
    setObjectName(u"AboutBox"_s);
    setFixedSize(576, 202);

    lblProductName_->setObjectName(u"ProductName"_s);
    QFont big = lblProductName_->font();
    // The name is 1.8 times the label's default size, so 9 pt becomes 16.2 pt.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblProductName_->setFont(big);
    auto* comments = new QLabel(u"Acheteur à distance au cadran de la criée"_s);
    comments->setObjectName(u"Comments"_s);
    comments->setWordWrap(true);

    auto* panel = new QFrame;
    panel->setObjectName(u"Panel1"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(lblProductName_);
    texts->addWidget(comments);
    texts->addStretch();
    auto* inside = new QHBoxLayout(panel);
    inside->addWidget(NewLogo(120));
    inside->addSpacing(16);
    inside->addLayout(texts, 1);

    auto* ok = new QPushButton(u"OK"_s);
    ok->setObjectName(u"OKButton"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    // Without a border of its own the box needs a frame to stand out from what lies behind it.
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(border);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(border);
    // Enter presses OK, which accepts and closes the dialog.
    ok->setDefault(true);

    translation_ = NewTranslation(this, u"about_box"_s, prompter);
    // language counts from 1 and the word list's columns count from 0, so language 1 selects
    // column 0.
    translation_->SetActiveLanguage(language - 1);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent* event)
{
    // The text is read at show time, so hideEvent restores whatever the label held before the
    // version was added.
    productName_ = lblProductName_->text();
    lblProductName_->setText(productName_ + u' ' + fileVersion_);
    QDialog::showEvent(event);
}

void TAboutBox::hideEvent(QHideEvent* event)
{
    lblProductName_->setText(productName_);
    QDialog::hideEvent(event);
}

} // namespace farbidder::app
