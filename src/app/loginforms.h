#pragma once

#include <QString>
#include <functional>

namespace farbidder::app {

class TfrmConnect;
class TfrmStartup;

// The two forms every log-in goes through, as the log-in procedure sees them: the log-in form
// that asks for the password, and the progress form shown while the connect steps run.
class ILoginForms {
public:
    virtual ~ILoginForms() = default;

    // The log-in form, modally: true when the buyer (or the count-down) pressed connect.
    virtual bool AskForLogin() = 0;
    // The progress form, modally: shortly after it is up it runs connect, then closes.
    virtual void RunConnecting(const std::function<void()>& connect) = 0;
    virtual void CloseConnecting() = 0;
    // A progress text, and the progress form's own texts by their keys.
    virtual void ShowProgress(const QString& text) = 0;
    virtual QString ProgressText(const QString& key) const = 0;
    // Lets the event loop run until done() holds or the progress form's time-out (15 s) has run
    // out; returns done().
    virtual bool WaitFor(const std::function<bool()>& done) = 0;
};

// The program's forms.
class TLoginForms final : public ILoginForms {
public:
    TLoginForms(TfrmStartup& startup, TfrmConnect& connect) : startup_(startup), connect_(connect)
    {
    }

    bool AskForLogin() override;
    void RunConnecting(const std::function<void()>& connect) override;
    void CloseConnecting() override;
    void ShowProgress(const QString& text) override;
    QString ProgressText(const QString& key) const override;
    bool WaitFor(const std::function<bool()>& done) override;

private:
    TfrmStartup& startup_;
    TfrmConnect& connect_;
};

} // namespace farbidder::app
