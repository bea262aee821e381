#pragma once

#include "client/prompter.h"

class QWidget;

namespace farbidder::app {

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
    void ShowLater(TPromptKind kind, const QString& text,
                   std::function<void()> closed = {}) override;
    void AskLater(const QString& text, std::function<void(bool yes)> answer) override;

private:
    TYesNoCaptions Captions() const;

    QWidget* parent_;
};

} // namespace farbidder::app
