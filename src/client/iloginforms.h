#pragma once

#include <QString>
#include <functional>

namespace farbidder::app {

// The two forms every log-in goes through, as the log-in procedure sees them: the log-in form
// that asks for the password, and the progress form shown while the connect steps run. Nothing
// here waits in a nested event loop: answers come through the callbacks.
class ILoginForms {
public:
    virtual ~ILoginForms() = default;

    // Opens the log-in form; `answer(true)` once the buyer (or the count-down) pressed connect,
    // `answer(false)` when he cancelled.
    virtual void AskForLogin(std::function<void(bool connect)> answer) = 0;
    // Shows the progress form until CloseConnecting; `cancelled` runs when the buyer closes it.
    virtual void ShowConnecting(std::function<void()> cancelled) = 0;
    virtual void CloseConnecting() = 0;
    // A progress text, and the progress form's own texts by their keys.
    virtual void ShowProgress(const QString& text) = 0;
    virtual QString ProgressText(const QString& key) const = 0;
};

} // namespace farbidder::app
