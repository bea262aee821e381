/*
 * Passes the log-in's form calls on to the two dialogs. The start-up form's modal result answers
 * the log-in question; the connect form runs the connect steps and handles every wait and progress
 * text.
 */
#include "app/loginforms.h"

#include "app/frmconnect.h"
#include "app/frmstartup.h"

namespace farbidder::app {

bool TLoginForms::AskForLogin()
{
    return startup_.exec() == QDialog::Accepted;
}

void TLoginForms::RunConnecting(const std::function<void()>& connect)
{
    connect_.ConnectProcedure = connect;
    connect_.StartStartup();
    // Blocks until the form closes; afterwards the procedure is cleared so it cannot run again.
    connect_.exec();
    connect_.ConnectProcedure = nullptr;
}

void TLoginForms::CloseConnecting()
{
    connect_.accept();
}

void TLoginForms::ShowProgress(const QString& text)
{
    connect_.ShowProgress(text);
}

QString TLoginForms::ProgressText(const QString& key) const
{
    return connect_.Translation().Lookup(key);
}

bool TLoginForms::WaitFor(const std::function<bool()>& done)
{
    return connect_.WaitFor(done);
}

} // namespace farbidder::app
