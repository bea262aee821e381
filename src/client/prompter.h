#pragma once

#include <QString>
#include <functional>

namespace farbidder::app {

enum class TPromptKind { Warning, Information, Error };

// Every message box and yes/no question of the program goes through a prompter, so that tests
// answer them without a person and nothing modal blocks a test.
//
// Two ways to ask. The modal ones wait for the buyer in a nested event loop: only for what the
// buyer himself started (a menu command, a form), never from a handler of the network or of a
// timer (the re-entrancy guard reports that). The later ones are for those handlers: the box
// opens once the handler that asks has returned, nothing waits for it, and what follows the box
// runs when the buyer has closed it; meanwhile the lines go on being read.
class IPrompter {
public:
    virtual ~IPrompter() = default;
    // Each shows the text with an OK button.
    virtual void Warning(const QString& text) = 0;
    virtual void Information(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    // True for Yes.
    virtual bool AskYesNo(const QString& text) = 0;

    // The box with an OK button, shown after the handler returns; `closed` runs once it is
    // closed. By default it is the modal one, from the event loop.
    virtual void ShowLater(TPromptKind kind, const QString& text,
                           std::function<void()> closed = {});
    // The yes/no question, asked after the handler returns; `answer` runs with true for Yes.
    virtual void AskLater(const QString& text, std::function<void(bool yes)> answer);
};

// The captions of the yes/no buttons, from the clock controller's word list ("@Yes", "@No").
struct TYesNoCaptions {
    QString Yes;
    QString No;
};

// Runs `show` once the event loop is back, out of whatever handler asked.
void AfterHandler(std::function<void()> show);

} // namespace farbidder::app
