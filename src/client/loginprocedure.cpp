/*
 * Runs the buyer's log-in as a chain of steps on the event loop. The password form's answer leads
 * to an optional dial-up and settle wait, then a start delay before connecting, and each timer
 * expiry goes through WaitTimedOut, which acts on the current step. Every callback captures
 * attempt_ when it is made and acts only while Current still matches, so an abandoned or
 * superseded log-in's callbacks do nothing. Log-out sends its message, pauses so it can leave,
 * then FinishLogout tears the session down and runs the queued continuations, including a Login
 * asked during the pause.
 */
#include "client/loginprocedure.h"

#include "client/clockcontroller.h"
#include "client/iloginforms.h"
#include "client/prompter.h"
#include "support/dialupprocedure.h"
#include "support/translation.h"
#include "support/clientsettings.h"

#include <utility>

namespace farbidder::app {

using namespace Qt::StringLiterals;

// Each timer handler stops its timer before acting, because the step it runs may start the same
// timer again through WaitFor.
TLoginProcedure::TLoginProcedure(const TLoginParts& parts)
    : parts_(parts), wait_(parts_.Timers()), logoutPause_(parts_.Timers())
{
    // Of the answer's fields, only the result, the two versions, the two data-server addresses and
    // the update address are passed on.
    parts_.Klok.Component().OnLoginResponseFarbidder =
        [this](const QByteArray&, const QByteArray&, int result, const QByteArray&,
               const QByteArray&, const QByteArray&, int currentVersion, int workVersion,
               const QByteArray& astaPublicIp, const QByteArray& astaPrivateIp,
               const QByteArray& urlNewVersion, const QByteArray&, const QByteArray&,
               const QByteArray&) {
            LoginResponse(result, currentVersion, workVersion, astaPublicIp, astaPrivateIp,
                          urlNewVersion);
        };
    parts_.Klok.OnCentralJoined = [this] { CentralJoined(); };
    parts_.Asta.AstaConnection.OnActiveChange = [this] { DataServerChanged(); };
    wait_->OnTimeout = [this] {
        wait_->Stop();
        WaitTimedOut();
    };
    logoutPause_->OnTimeout = [this] {
        logoutPause_->Stop();
        FinishLogout();
    };
}

// The hooks capture this, so they are cleared here. A later event from the clock component or the
// data-server connection then no longer reaches a destroyed object.
TLoginProcedure::~TLoginProcedure()
{
    parts_.Klok.Component().OnLoginResponseFarbidder = nullptr;
    parts_.Klok.OnCentralJoined = nullptr;
    parts_.Asta.AstaConnection.OnActiveChange = nullptr;
}

QString TLoginProcedure::Word(const QString& key) const
{
    return parts_.Words.Lookup(key);
}

void TLoginProcedure::Login()
{
    // The request is queued in afterLogout_ and replayed when FinishLogout runs the queue.
    if (loggingOut_) {
        afterLogout_.push_back([this] { Login(); });
        return;
    }
    // ending_ is set once the buyer has taken a new version, and from then on no log-in starts.
    if (step_ != TStep::Idle || ending_)
        return;
    AskForPassword();
}

void TLoginProcedure::WaitFor(TStep step, std::chrono::milliseconds time)
{
    step_ = step;
    wait_->Start(time);
}

void TLoginProcedure::Guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        Abandon();
        // For the form and failure steps Abandon leaves attempt_ alone, so this increment makes
        // their pending callbacks stale as well.
        ++attempt_;
        step_ = TStep::Idle;
        parts_.Prompter.ShowLater(TPromptKind::Error,
                                  Word(u"@LoginError"_s) + u' ' + QString::fromUtf8(error.what()));
    }
}

void TLoginProcedure::AskForPassword()
{
    // Each showing of the password form is a new attempt, so an answer to an older form is
    // ignored.
    const quint64 attempt = ++attempt_;
    step_ = TStep::AskingPassword;
    parts_.Menus.SetListMenuVisible(false);
    parts_.Forms.AskForLogin([this, attempt](bool connect) {
        if (!Current(attempt, TStep::AskingPassword))
            return;
        if (!connect) {
            step_ = TStep::Idle;
            return;
        }
        Guarded([this] { PasswordGiven(); });
    });
}

void TLoginProcedure::PasswordGiven()
{
    support::TRegInst& settings = parts_.Settings;
    if (!settings.Slave)
        parts_.Menus.SetListMenuVisible(true);
    display::IKlokScherm& screen = parts_.Klok.Logic().Screen();
    screen.SetLoginStatus({});
    screen.SetCentralStatus(u"---"_s);
    settings.AutoLogin = settings.Slave;
    support::TDialUpProcedure* dialUp = parts_.DialUp;
    // Dialling is skipped when there is no dial-up step or the line is already up. It is also
    // skipped when the setting, once trimmed, is not the number 1: " 1 " dials, while "2" or an
    // empty setting does not.
    if (!dialUp || dialUp->Connected() || settings.UseDialupConnection.trimmed().toInt() != 1) {
        StartConnecting();
        return;
    }
    step_ = TStep::Dialling;
    dialUp->Run(DialUpEntry, [this, attempt = attempt_](bool connected) {
        if (!Current(attempt, TStep::Dialling))
            return;
        // The new line needs a moment before the first connection goes over it; no line, no
        // log-in.
        dialledUp_ = connected;
        // Settling is entered even when dialling failed. After DialUpSettleTime (3500 ms),
        // WaitTimedOut either connects or returns to Idle without a message.
        WaitFor(TStep::Settling, DialUpSettleTime);
    });
}

void TLoginProcedure::StartConnecting()
{
    TdmKlok& klok = parts_.Klok;
    // The line watch of this session starts from nothing.
    klok.StopConnectionMonitor();
    klok.Logic().ResetStatus();
    if (parts_.Settings.Slave && SetUpHallNetwork)
        SetUpHallNetwork();
    for (display::TClockState& clock : klok.Context().Clocks) {
        clock.Available = false;
        clock.Selected = false;
        clock.Closed = true;
    }
    // The cancel callback checks only the attempt and not the step, so it stays valid through
    // every connect step of this log-in.
    parts_.Forms.ShowConnecting([this, attempt = attempt_] {
        // The buyer gave up waiting: the log-in ends as a log-out does.
        if (attempt == attempt_)
            Logout();
    });
    // After StartDelay (1000 ms), WaitTimedOut in the Starting step calls ConnectCentral.
    WaitFor(TStep::Starting, StartDelay);
}

void TLoginProcedure::WaitTimedOut()
{
    Guarded([this] {
        // The timer means something different in each step. In Settling and Starting it moves the
        // log-in on, in Joining, AwaitingAnswer and OpeningDataServer it is a time-out, and any
        // other step ignores it.
        switch (step_) {
        case TStep::Settling:
            if (dialledUp_)
                StartConnecting();
            else
                step_ = TStep::Idle;
            break;
        case TStep::Starting:
            ConnectCentral();
            break;
        case TStep::Joining:
        case TStep::AwaitingAnswer:
            CentralFailed();
            break;
        case TStep::OpeningDataServer:
            DataServerUnreachable();
            break;
        default:
            break;
        }
    });
}

// A refused or unanswered log-in: the buyer reads why and is asked again once he has read it.
// Nothing may arrive meanwhile: the lines close at once.
void TLoginProcedure::CentralFailed()
{
    TdmKlok& klok = parts_.Klok;
    wait_->Stop();
    parts_.Forms.CloseConnecting();
    klok.Component().CloseAllConnections();
    klok.Component().SetLocalAddress({});
    connected_ = false;
    // While the box is up Login does nothing because the step is not Idle. Once the box is closed,
    // the password is asked again, unless a newer attempt has begun since.
    step_ = TStep::ShowingFailure;
    parts_.Prompter.ShowLater(TPromptKind::Warning,
                              Word(u"@msgLoginFailure"_s) + klok.Logic().Screen().GetLoginStatus() +
                                  u'\r' + Word(u"@msgCheckConnection"_s),
                              [this, attempt = attempt_] {
                                  if (Current(attempt, TStep::ShowingFailure))
                                      AskForPassword();
                              });
}

void TLoginProcedure::LoggedIn()
{
    wait_->Stop();
    parts_.Forms.CloseConnecting();
    step_ = TStep::Idle;
    connected_ = true;
    // The line watch starts only here, once a session exists; StartConnecting stopped it so that
    // each session starts from nothing.
    parts_.Klok.StartConnectionMonitor();
}

// A log-in in its connect steps is given up: whatever it waited for changes nothing any more.
// The log-in form and the failure box stay: they ask the buyer, who answers them.
void TLoginProcedure::Abandon()
{
    // Steps that wait on the buyer are left untouched. For the connect steps, bumping attempt_
    // makes the pending dial, join, answer or data-server callback stale.
    switch (step_) {
    case TStep::Idle:
    case TStep::AskingPassword:
    case TStep::ShowingFailure:
        return;
    case TStep::Dialling:
        ++attempt_;
        if (parts_.DialUp)
            parts_.DialUp->Cancel();
        break;
    default:
        ++attempt_;
        break;
    }
    wait_->Stop();
    parts_.Forms.CloseConnecting();
    step_ = TStep::Idle;
}

void TLoginProcedure::Logout(std::function<void()> done)
{
    Abandon();
    CloseSession(std::move(done));
}

void TLoginProcedure::CloseSession(std::function<void()> done)
{
    // done is queued before the early return, so a log-out asked during the pause still has its
    // callback run by FinishLogout.
    if (done)
        afterLogout_.push_back(std::move(done));
    if (loggingOut_)
        return;
    TdmKlok& klok = parts_.Klok;
    parts_.Menus.HideClockMenu();
    klok.StopClockFollowing();
    for (display::TClockState& clock : klok.Context().Clocks) {
        clock.Available = false;
        clock.Selected = false;
    }
    parts_.Menus.ResetClockButtons();
    // When the buyer was never logged in, nothing is sent, so the session is torn down at once
    // without the LogoutFlushTime (100 ms) pause.
    if (!klok.LoggedIn) {
        FinishLogout();
        return;
    }
    klok.Component().SendFarbidderLogout(klok.Login.CentralNetworkId, klok.Login.OwnBuyerNetworkId,
                                         true, klok.Logic().Screen().GetActiveClock());
    // The log-out must leave before its line is closed.
    loggingOut_ = true;
    logoutPause_->Start(LogoutFlushTime);
}

void TLoginProcedure::FinishLogout()
{
    TdmKlok& klok = parts_.Klok;
    protocol::TVILOSqErLo& component = klok.Component();
    display::IKlokScherm& screen = klok.Logic().Screen();
    // loggingOut_ is cleared first, so a Login queued in afterLogout_ proceeds instead of queueing
    // itself again.
    loggingOut_ = false;
    screen.SetBuyerBlocked(false);
    klok.StopConnectionMonitor();
    component.CloseAllConnections();
    screen.SetLoginStatus({});
    screen.SetCentralStatus(u"---"_s);
    component.SetLocalAddress({});
    screen.ShowConnectionLost();
    klok.Logic().ResetStatus();
    connected_ = false;
    klok.Logic().ClearAllClocks();
    parts_.Menus.ClearAuctionNames();
    klok.LoggedIn = false;
    // The queue is emptied before its callbacks run, so a callback that logs out again adds to a
    // fresh list rather than the one being iterated.
    for (const std::function<void()>& done : std::exchange(afterLogout_, {}))
        done();
}

} // namespace farbidder::app
