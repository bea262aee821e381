// The two steps the progress form runs: the log-in with the central system, then the data
// server that gives the list pages' address.
#include "app/klokdatamod.h"
#include "app/loginforms.h"
#include "app/loginprocedure.h"
#include "app/prompter.h"
#include "protocol/gatewayroutes.h"
#include "serverdata/datamodreportasta.h"
#include "support/reginst.h"

#include <QCoreApplication>
#include <memory>
#include <optional>

namespace farbidder::app {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {

// Reads the exception's message as UTF-8 for the prompts.
QString ErrorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Fills the log-in values from the settings and joins the central system. It waits for the system
// to report our address, then sends the log-in and waits for its outcome. It returns false at once
// when the first wait times out or the procedure is ending. An exception is shown to the buyer,
// and the logged-in flag is returned as it stands.
bool TLoginProcedure::ConnectCentral()
{
    TdmKlok& klok = parts_.Klok;
    ILoginForms& forms = parts_.Forms;
    display::IKlokScherm& screen = klok.Logic().Screen();
    protocol::TVILOSqErLo& component = klok.Component();
    const support::TRegInst& settings = parts_.Settings;
    TLoginValues& login = klok.Login;
    try {
        screen.SetCentralStatus(u"---"_s);
        forms.ShowProgress(forms.ProgressText(u"@MsgZephLogin"_s));
        // Lets the progress text appear before the values are copied.
        QCoreApplication::processEvents();
        // Only the buyer's own network id is upper-cased; the other ids are taken as configured.
        login.OwnBuyerNetworkId = settings.BuyerNetworkid.toUpper().toLatin1();
        login.CentralNetworkId = settings.ZephNetworkId.toLatin1();
        login.LoginBuyerId = settings.LoginBuyerId.toLatin1();
        login.LanBuyer = settings.LanBuyer;
        QCoreApplication::processEvents();

        JoinCentralSystem();
        // The central system's answer to the join tells the address it sees us under.
        if (!forms.WaitFor([&] { return !component.LocalAddress().isEmpty() || ending_; }) ||
            ending_)
            return false;

        screen.SetLoginStatus({});
        const QByteArray address = component.LocalAddress().isEmpty() ? settings.LocalIp.toLatin1()
                                                                      : component.LocalAddress();
        component.SendFarbidderLogin(login.CentralNetworkId, false, login.OwnBuyerNetworkId,
                                     klok.ApplicationVersion(), settings.LoginPassword.toLatin1(),
                                     false, false, true, address);
        // A refusal sets a log-in status text (or the aborted flag), so the wait ends at once.
        loginAborted_ = false;
        // The result of this wait is not checked: a time-out, a refusal and ending all fall
        // through to the LoggedIn test below.
        forms.WaitFor([&] {
            return klok.LoggedIn || !screen.GetLoginStatus().isEmpty() || loginAborted_ || ending_;
        });
        if (klok.LoggedIn)
            screen.SetCentralStatus(u"Ok"_s);
    } catch (const std::exception& error) {
        // The error reads as the progress form's translated text for the key, then the exception
        // message.
        parts_.Prompter.Error(forms.ProgressText(u"@Zephloginerror"_s) + u' ' + ErrorText(error));
    }
    return klok.LoggedIn;
}

// The buyer's own identity, the line to the central system and the join on it.
void TLoginProcedure::JoinCentralSystem()
{
    TdmKlok& klok = parts_.Klok;
    protocol::TVILOSqErLo& component = klok.Component();
    const support::TRegInst& settings = parts_.Settings;
    TLoginValues& login = klok.Login;

    // Cleared and given our own id before any registration, so an earlier log-in leaves nothing in
    // the network list.
    component.NetworkInfo().Clear();
    component.MasterNetworkId = login.OwnBuyerNetworkId;
    // A LAN buyer reaches the central system at its private address, any other buyer at its public
    // one.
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
        parts_.Prompter.Error(u"DN1: "_s + parts_.Forms.ProgressText(u"@Zephloginerror"_s) + u' ' +
                              ErrorText(error));
    }
    // The join is sent only when the general unicast connection exists; without it nothing is
    // joined and nothing is reported.
    if (messaging::TQMXConnectionInfo* unicast =
            component.Connections().ConnectionById(protocol::kUnicastGeneralId))
        component.JoinRemoteHost(*unicast, login.CentralNetworkId);
    QCoreApplication::processEvents();
}

// Points the data-server line at its host and port and opens it if it is closed. It then reads the
// list pages' base address and reports any error text that comes back. Failures are shown to the
// buyer and never passed to the caller.
void TLoginProcedure::ConnectDataServer()
{
    const support::TRegInst& settings = parts_.Settings;
    const TLoginValues& login = parts_.Klok.Login;
    serverdata::TAstaClientConnection& line = parts_.Asta.AstaConnection;
    try {
        // A slave takes the host from the settings (ASTAIP on the command line); otherwise it uses
        // the host from the log-in values.
        line.SetAddress(settings.Slave ? settings.AstaIp
                                       : QString::fromLatin1(login.DataServerHost));
        // A port of 0 or less leaves the line's own port unchanged.
        if (login.DataServerPort > 0)
            line.SetPort(static_cast<quint16>(login.DataServerPort));
        if (!line.Active()) {
            parts_.Forms.ShowProgress(parts_.Forms.ProgressText(u"@MsgAstaLogin"_s));
            line.SetActive(true);
            // The warning is given only after a time-out, not when the procedure is ending; the
            // progress form is closed after it.
            if (!parts_.Forms.WaitFor([&] { return line.Active() || ending_; }) && !ending_) {
                parts_.Prompter.Warning(u"A connection with the asta-server could not be "
                                        u"established. \r\nPlease contact the system "
                                        u"administrator."_s);
                parts_.Forms.CloseConnecting();
            }
        }
        // Tested again, because the wait above may end without the line having opened.
        if (line.Active()) {
            // Shared with the callback, so the callback still has somewhere to write if it runs
            // after this function returns. An empty text means no error.
            auto error = std::make_shared<std::optional<QString>>();
            parts_.Asta.ReadListBaseUrl([error](const QString& text) { *error = text; });
            // If no answer comes before the time-out, the error stays unset and nothing is
            // reported.
            parts_.Forms.WaitFor([&] { return error->has_value() || ending_; });
            if (error->has_value() && !(*error)->isEmpty())
                parts_.Prompter.Error(u"Fout bij inloggen Asta: "_s + **error);
        }
    } catch (const std::exception& error) {
        parts_.Prompter.Error(u"Fout bij inloggen Asta: "_s + ErrorText(error));
    }
}

} // namespace farbidder::app
