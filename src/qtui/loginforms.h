/*
 * Presents the startup and connect forms to the log-in logic through the ILoginForms interface.
 */
#pragma once

#include "client/iloginforms.h"

namespace farbidder::app {

class TfrmConnect;
class TfrmStartup;

// The program's forms, both window-modal over the main window.
class TLoginForms final : public ILoginForms {
public:
    // Only references are kept, so both forms must outlive this object.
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
