// The steps the log-in runs behind the progress form: the log-in with the central system, then
// the data server that gives the list pages' address. Each ends by waiting for an event.
#include "client/clockcontroller.h"
#include "client/iloginforms.h"
#include "client/loginprocedure.h"
#include "client/prompter.h"
#include "protocol/gatewayroutes.h"
#include "serverdata/dataservermodule.h"
#include "support/clientsettings.h"

namespace farbidder::app {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {

QString ErrorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

void TLoginProcedure::ConnectCentral()
{
    TdmKlok& klok = parts_.Klok;
    ILoginForms& forms = parts_.Forms;
    const support::TRegInst& settings = parts_.Settings;
    TLoginValues& login = klok.Login;
    try {
        klok.Logic().Screen().SetCentralStatus(u"---"_s);
        forms.ShowProgress(forms.ProgressText(u"@MsgZephLogin"_s));
        login.OwnBuyerNetworkId = settings.BuyerNetworkid.toUpper().toLatin1();
        login.CentralNetworkId = settings.ZephNetworkId.toLatin1();
        login.LoginBuyerId = settings.LoginBuyerId.toLatin1();
        login.LanBuyer = settings.LanBuyer;
        // The central system's answer to the join tells the address it sees us under.
        WaitFor(TStep::Joining, ConnectTimeOut);
        JoinCentralSystem();
    } catch (const std::exception& error) {
        // Told first; the failure follows once the buyer has read it.
        wait_->Stop();
        step_ = TStep::ShowingFailure;
        parts_.Prompter.ShowLater(
            TPromptKind::Error, forms.ProgressText(u"@Zephloginerror"_s) + u' ' + ErrorText(error),
            [this, attempt = attempt_] {
                if (Current(attempt, TStep::ShowingFailure))
                    CentralFailed();
            });
    }
}

// The buyer's own identity, the line to the central system and the join on it. The line's
// connect and the join go on as events; what is sent meanwhile leaves once connected.
void TLoginProcedure::JoinCentralSystem()
{
    TdmKlok& klok = parts_.Klok;
    protocol::TVILOSqErLo& component = klok.Component();
    const support::TRegInst& settings = parts_.Settings;
    TLoginValues& login = klok.Login;

    component.NetworkInfo().Clear();
    component.MasterNetworkId = login.OwnBuyerNetworkId;
    login.CentralAddress =
        (settings.LanBuyer ? settings.ZephPrivateAdres : settings.ZephPublicAdres).toLatin1();
    component.RegisterLocalIdentity(login.OwnBuyerNetworkId, TClockApplicationType::InternetBuyer);
    protocol::PointUnicastAtCentralSystem(component.Connections(), login.CentralAddress);
    try {
        component.RegisterApplication(login.OwnBuyerNetworkId, TClockApplicationType::VEngine,
                                      login.CentralNetworkId, login.CentralAddress, {}, 0, 0);
        component.LinkApplication(0, login.OwnBuyerNetworkId, TClockApplicationType::VEngine,
                                  login.CentralNetworkId);
    } catch (const std::exception& error) {
        // Told, and the join is tried all the same.
        parts_.Prompter.ShowLater(TPromptKind::Error,
                                  u"DN1: "_s + parts_.Forms.ProgressText(u"@Zephloginerror"_s) +
                                      u' ' + ErrorText(error));
    }
    if (messaging::TQMXConnectionInfo* unicast =
            component.Connections().ConnectionById(protocol::kUnicastGeneralId))
        component.JoinRemoteHost(*unicast, login.CentralNetworkId);
}

void TLoginProcedure::CentralJoined()
{
    if (step_ != TStep::Joining || parts_.Klok.Component().LocalAddress().isEmpty())
        return;
    Guarded([this] { SendLogin(); });
}

void TLoginProcedure::SendLogin()
{
    TdmKlok& klok = parts_.Klok;
    protocol::TVILOSqErLo& component = klok.Component();
    const support::TRegInst& settings = parts_.Settings;
    const TLoginValues& login = klok.Login;
    klok.Logic().Screen().SetLoginStatus({});
    const QByteArray address =
        component.LocalAddress().isEmpty() ? settings.LocalIp.toLatin1() : component.LocalAddress();
    // A refusal sets a log-in status text (or the aborted flag), so the wait ends at once.
    loginAborted_ = false;
    WaitFor(TStep::AwaitingAnswer, ConnectTimeOut);
    component.SendFarbidderLogin(login.CentralNetworkId, false, login.OwnBuyerNetworkId,
                                 klok.ApplicationVersion(), settings.LoginPassword.toLatin1(),
                                 false, false, true, address);
}

void TLoginProcedure::CentralLoggedIn()
{
    wait_->Stop();
    parts_.Klok.Logic().Screen().SetCentralStatus(u"Ok"_s);
    ConnectDataServer();
}

void TLoginProcedure::ConnectDataServer()
{
    const support::TRegInst& settings = parts_.Settings;
    const TLoginValues& login = parts_.Klok.Login;
    serverdata::TAstaClientConnection& line = parts_.Asta.AstaConnection;
    try {
        line.SetAddress(settings.Slave ? settings.AstaIp
                                       : QString::fromLatin1(login.DataServerHost));
        if (login.DataServerPort > 0)
            line.SetPort(static_cast<quint16>(login.DataServerPort));
        if (line.Active()) {
            ReadListAddress();
            return;
        }
        parts_.Forms.ShowProgress(parts_.Forms.ProgressText(u"@MsgAstaLogin"_s));
        WaitFor(TStep::OpeningDataServer, ConnectTimeOut);
        line.SetActive(true);
    } catch (const std::exception& error) {
        parts_.Prompter.ShowLater(TPromptKind::Error,
                                  u"Fout bij inloggen Asta: "_s + ErrorText(error));
        LoggedIn();
    }
}

// The connection became active, or its attempt ended without: no need to wait longer.
void TLoginProcedure::DataServerChanged()
{
    if (step_ != TStep::OpeningDataServer)
        return;
    wait_->Stop();
    if (parts_.Asta.AstaConnection.Active())
        ReadListAddress();
    else
        DataServerUnreachable();
}

// The buyer stays logged in, without list pages.
void TLoginProcedure::DataServerUnreachable()
{
    parts_.Prompter.ShowLater(TPromptKind::Warning,
                              u"A connection with the asta-server could not be established. "
                              u"\r\nPlease contact the system administrator."_s);
    LoggedIn();
}

void TLoginProcedure::ReadListAddress()
{
    step_ = TStep::ReadingListAddress;
    parts_.Asta.ReadListBaseUrl([this, attempt = attempt_](const QString& error) {
        if (!Current(attempt, TStep::ReadingListAddress))
            return;
        if (!error.isEmpty())
            parts_.Prompter.ShowLater(TPromptKind::Error, u"Fout bij inloggen Asta: "_s + error);
        LoggedIn();
    });
}

} // namespace farbidder::app
