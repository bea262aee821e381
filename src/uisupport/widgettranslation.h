#pragma once

#include "support/translation.h"

class QObject;
class QWidget;

namespace farbidder::display {

// The translation of one window: switching the language sets the window's caption, font and the
// texts, items and tool tips of its components, found by object name (in any case) anywhere
// below the window, menu actions included.
class TMultiLang : public support::TBaseMultiLang {
public:
    // By default a refused switch is shown in a message box parented to the owner.
    explicit TMultiLang(QWidget* owner);

protected:
    std::optional<QString> OwnerFont() const override;
    void SetOwnerFont(const QString& name, int charSet) override;
    void SetOwnerCaption(const QString& caption) override;
    bool TranslateComponent(const QString& name, support::TWordRows& rows) override;

private:
    QObject* FindComponent(const QString& name) const;
    bool IsTranslated(QObject* component) const;

    QWidget* owner_;
    // Qt fonts have no character set; the number is kept so that switching back restores it.
    int charSet_ = 1;
};

} // namespace farbidder::display
