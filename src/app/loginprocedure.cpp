/*
 * Drives the buyer's log-in and log-out. The constructor routes the component's log-in response to
 * LoginResponse, and the destructor removes that hook. Login repeats LoginOnce, which asks for the
 * password, dials if needed and runs both connect steps behind the progress form. A success starts
 * the connection monitor; a failure closes every connection and asks again. Logout notifies the
 * central system, pauses, then tears down the connections and every clock's state.
 */
#include "app/loginprocedure.h"

#include "app/klokdatamod.h"
#include "app/loginforms.h"
#include "app/prompter.h"
#include "support/dialupprocedure.h"
#include "support/multilang.h"
#include "support/reginst.h"

#include <QEventLoop>

namespace farbidder::app {

using namespace Qt::StringLiterals;

TLoginProcedure::TLoginProcedure(const TLoginParts& parts) : parts_(parts)
{
    // Only the result, the versions, the data-server addresses and the update address are passed
    // on; the other response fields are dropped.
    parts_.Klok.Component().OnLoginResponseFarbidder =
        [this](const QByteArray&, const QByteArray&, int result, const QByteArray&,
               const QByteArray&, const QByteArray&, int currentVersion, int workVersion,
               const QByteArray& astaPublicIp, const QByteArray& astaPrivateIp,
               const QByteArray& urlNewVersion, const QByteArray&, const QByteArray&,
               const QByteArray&) {
            LoginResponse(result, currentVersion, workVersion, astaPublicIp, astaPrivateIp,
                          urlNewVersion);
        };
}

TLoginProcedure::~TLoginProcedure()
{
    // Cleared so that a response arriving after destruction does not reach this object.
    parts_.Klok.Component().OnLoginResponseFarbidder = nullptr;
}

QString TLoginProcedure::Word(const QString& key) const
{
    return parts_.Words.Lookup(key);
}

void TLoginProcedure::Login()
{
    // A failed log-in asks for the password again.
    while (!ending_ && LoginOnce()) {
    }
}

// One pass of the log-in; true when it failed and the buyer is to be asked again.
bool TLoginProcedure::LoginOnce()
{
    TdmKlok& klok = parts_.Klok;
    support::TRegInst& settings = parts_.Settings;
    try {
        parts_.Menus.SetListMenuVisible(false);
        // A cancelled log-in form ends the loop and leaves the list menu hidden.
        if (!parts_.Forms.AskForLogin())
            return false;
        // A slave never gets the list menu back.
        if (!settings.Slave)
            parts_.Menus.SetListMenuVisible(true);
        display::IKlokScherm& screen = klok.Logic().Screen();
        screen.SetLoginStatus({});
        screen.SetCentralStatus(u"---"_s);
        settings.AutoLogin = settings.Slave;
        // If dialling fails, the log-in ends without asking again.
        if (!DialIfAsked())
            return false;

        RunConnectProcedure();
        if (ending_)
            return false;
        // Success ends the loop and starts watching the connection.
        if (klok.LoggedIn) {
            connected_ = true;
            klok.StartConnectionMonitor();
            return false;
        }
        // Shows the refusal text set during the log-in between the two words. The line and the
        // local address are then cleared so the next pass starts afresh.
        parts_.Prompter.Warning(Word(u"@msgLoginFailure"_s) + screen.GetLoginStatus() + u'\r' +
                                Word(u"@msgCheckConnection"_s));
        klok.Component().CloseAllConnections();
        klok.Component().SetLocalAddress({});
        connected_ = false;
        return true;
    } catch (const std::exception& error) {
        parts_.Prompter.Error(Word(u"@LoginError"_s) + u' ' + QString::fromUtf8(error.what()));
        return false;
    }
}

// True when the log-in may go on: no dialling asked for, a line already up, or dialled now.
bool TLoginProcedure::DialIfAsked()
{
    support::TDialUpProcedure* dialUp = parts_.DialUp;
    // Dialling is skipped when there is no dial-up step, a line is already up, or the trimmed
    // setting is not 1; text that is not a number reads as 0.
    if (!dialUp || dialUp->Connected() ||
        parts_.Settings.UseDialupConnection.trimmed().toInt() != 1)
        return true;
    // The settle pause runs even when dialling failed.
    const bool connected = dialUp->Run(DialUpEntry);
    // The new line needs a moment before the first connection goes over it.
    Pause(DialUpSettleTime);
    return connected;
}

void TLoginProcedure::RunConnectProcedure()
{
    TdmKlok& klok = parts_.Klok;
    klok.Logic().ResetStatus();
    if (parts_.Settings.Slave && SetUpHallNetwork)
        SetUpHallNetwork();
    // Every clock starts unavailable, unselected and closed before the connect steps run.
    for (display::TClockState& clock : klok.Context().Clocks) {
        clock.Available = false;
        clock.Selected = false;
        clock.Closed = true;
    }
    // The data server is opened only after a successful central log-in.
    parts_.Forms.RunConnecting([this] {
        if (ConnectCentral())
            ConnectDataServer();
    });
}

void TLoginProcedure::Logout()
{
    TdmKlok& klok = parts_.Klok;
    protocol::TVILOSqErLo& component = klok.Component();
    display::IKlokScherm& screen = klok.Logic().Screen();
    parts_.Menus.HideClockMenu();
    klok.StopClockFollowing();
    for (display::TClockState& clock : klok.Context().Clocks) {
        clock.Available = false;
        clock.Selected = false;
    }
    parts_.Menus.ResetClockButtons();
    // The log-out message is sent only when logged in; the tear-down below runs in every case.
    if (klok.LoggedIn) {
        component.SendFarbidderLogout(klok.Login.CentralNetworkId, klok.Login.OwnBuyerNetworkId,
                                      true, screen.GetActiveClock());
        // The log-out must leave before its line is closed.
        Pause(LogoutFlushTime);
    }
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
}

void TLoginProcedure::Pause(std::chrono::milliseconds time)
{
    // A local event loop, quit by the timer, keeps events flowing during the pause; the timer
    // stops itself so it fires only once.
    QEventLoop loop;
    const std::unique_ptr<support::ITimer> timer = parts_.Timers();
    timer->OnTimeout = [&] {
        timer->Stop();
        loop.quit();
    };
    timer->Start(time);
    loop.exec();
}

} // namespace farbidder::app
