#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace farbidder::app {

// Every message box and yes/no question of the program goes through a prompter, so that tests
// answer them without a person and nothing modal blocks a test.
class IPrompter {
public:
    virtual ~IPrompter() = default;
    // Each shows the text with an OK button.
    virtual void Warning(const QString& text) = 0;
    virtual void Information(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    // True for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
};

// The captions of the yes/no buttons, from the clock controller's word list ("@Yes", "@No").
struct TYesNoCaptions {
    QString Yes;
    QString No;
};

// Message boxes on the screen; the question is asked in the program's own yes/no dialog.
class TMessageBoxPrompter final : public IPrompter {
public:
    explicit TMessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}

    // Looked up at every question, so that it follows the language in use; without it the
    // buttons read "Yes" and "No".
    std::function<TYesNoCaptions()> YesNoCaptions;

    void Warning(const QString& text) override;
    void Information(const QString& text) override;
    void Error(const QString& text) override;
    bool AskYesNo(const QString& text) override;

private:
    QWidget* parent_;
};

} // namespace farbidder::app
