/*
 * Routes the log-in steps to the two forms. The startup form answers a log-in request through its
 * finished signal. The connect form shows progress, translates progress keys and holds the cancel
 * callback while it is open.
 */
#include "qtui/loginforms.h"

#include "qtui/progressform.h"
#include "qtui/loginform.h"

#include <memory>

namespace farbidder::app {

void TLoginForms::AskForLogin(std::function<void(bool connect)> answer)
{
    // Answered once: the connection goes before the answer runs.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&startup_, &QDialog::finished, &startup_,
                                   [connection, answer = std::move(answer)](int result) {
                                       // The answer is copied out before disconnecting, so the
                                       // call does not depend on the functor the connection held.
                                       const auto answerNow = answer;
                                       QObject::disconnect(*connection);
                                       answerNow(result == QDialog::Accepted);
                                   });
    // open() returns at once; the answer only comes later, when the dialog finishes.
    startup_.open();
}

void TLoginForms::ShowConnecting(std::function<void()> cancelled)
{
    connect_.OnCancel = std::move(cancelled);
    connect_.open();
}

void TLoginForms::CloseConnecting()
{
    // The cancel callback is dropped before the form closes, so it is not kept past this
    // connection attempt.
    connect_.OnCancel = nullptr;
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

} // namespace farbidder::app
