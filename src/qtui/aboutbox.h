#pragma once

#include "uisupport/widgettranslation.h"

#include <QDialog>
#include <memory>

class QLabel;

namespace farbidder::app {

class IPrompter;

// The information box: the product's name, followed by the program's file version while the box
// is on show, and the logo.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // language: the LANGUAGE setting; the box takes column LANGUAGE - 1 of its word list.
    TAboutBox(int language, const QString& fileVersion, IPrompter& prompter,
              QWidget* parent = nullptr);
    ~TAboutBox() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<display::TMultiLang> translation_;
    QString fileVersion_;
    QString productName_;
    QLabel* lblProductName_;
};

} // namespace farbidder::app
