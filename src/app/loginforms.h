#pragma once

#include <QString>
#include <functional>

namespace farbidder::app {

class TfrmConnect;
class TfrmStartup;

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

// The program's forms, both window-modal over the main window.
class TLoginForms final : public ILoginForms {
public:
    TLoginForms(TfrmStartup& startup, TfrmConnect& connect) : startup_(startup), connect_(connect)
    {
    }

    void AskForLogin(std::function<void(bool connect)> answer) override;
    void ShowConnecting(std::function<void()> cancelled) override;
    void CloseConnecting() override;
    void ShowProgress(const QString& text) override;
    QString ProgressText(const QString& key) const override;

private:
    TfrmStartup& startup_;
    TfrmConnect& connect_;
};

} // namespace farbidder::app
