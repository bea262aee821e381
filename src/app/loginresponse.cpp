// The central system's answer to the log-in: first the version check, then the result.
#include "app/klokdatamod.h"
#include "app/loginprocedure.h"
#include "app/prompter.h"
#include "support/clientupdate.h"
#include "support/reginst.h"

#include <QCoreApplication>

namespace farbidder::app {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {

constexpr int kMaxPort = 65535;

} // namespace

TDataServerAddress SplitDataServerAddress(const QByteArray& address)
{
    const qsizetype colon = address.indexOf(':');
    if (colon < 0)
        return {address, 0};
    bool number = false;
    const int port = address.sliced(colon + 1).toInt(&number);
    return {address.first(colon), number && port > 0 && port <= kMaxPort ? port : 0};
}

// The version check comes first, and only when it lets the program go on does the result count.
// Results 1 and 2 log in. Results 3, 4 and 5 log out and refuse with a screen message and a short
// central-status code. Result 6 logs out and aborts with an empty log-in status. Any other value
// changes nothing.
void TLoginProcedure::LoginResponse(int result, int currentVersion, int workVersion,
                                    const QByteArray& astaPublicIp, const QByteArray& astaPrivateIp,
                                    const QByteArray& urlNewVersion)
{
    // Once ending_ is set, every later answer is dropped, so a program that is closing for an
    // update never logs in.
    if (ending_ || UpdateEndsProgram(currentVersion, workVersion, urlNewVersion))
        return;
    TdmKlok& klok = parts_.Klok;
    display::IKlokScherm& screen = klok.Logic().Screen();
    switch (result) {
    case 1:
    case 2: {
        klok.LoggedIn = true;
        screen.SetCentralStatus(u"OK"_s);
        klok.Engine().MyBuyerClusterID = klok.Component().MasterNetworkId;
        const TDataServerAddress dataServer =
            SplitDataServerAddress(parts_.Settings.LanBuyer ? astaPrivateIp : astaPublicIp);
        klok.Login.DataServerHost = dataServer.Host;
        klok.Login.DataServerPort = dataServer.Port;
        screen.SetLanguage(parts_.Settings.Language);
        break;
    }
    case 3:
        Logout();
        klok.Component().LinkApplication(1, klok.Login.OwnBuyerNetworkId,
                                         TClockApplicationType::VEngine,
                                         klok.Login.CentralNetworkId);
        Refused(klok.Text(u"@msgBuyerAlreadyLoggedIn"_s), u"DCI"_s);
        break;
    case 4:
        Logout();
        Refused(klok.Text(u"@msgWrongClusterID"_s), u"NCI"_s);
        break;
    case 5:
        Logout();
        Refused(klok.Text(u"@msgWrongPassword"_s), u"NPW"_s);
        // Gives the event loop a turn, so pending events are handled before this returns.
        QCoreApplication::processEvents();
        break;
    case 6:
        Logout();
        loginAborted_ = true;
        screen.SetLoginStatus({});
        break;
    default:
        break;
    }
}

// Sets loginAborted_ first and then both status panels, so the screen shows the central code and
// the reason together.
void TLoginProcedure::Refused(const QString& loginStatus, const QString& centralStatus)
{
    display::IKlokScherm& screen = parts_.Klok.Logic().Screen();
    loginAborted_ = true;
    screen.SetCentralStatus(centralStatus);
    screen.SetLoginStatus(loginStatus);
}

// A build the central system no longer accepts takes the new version without being asked; an
// older one than the newest is asked. Taking it opens the download address and ends the
// program at once, without a log-out.
bool TLoginProcedure::UpdateEndsProgram(int currentVersion, int workVersion, const QByteArray& url)
{
    IPrompter& prompter = parts_.Prompter;
    TdmKlok& klok = parts_.Klok;
    const support::UpdatePrompts prompts{
        [&klok](const QString& key) { return klok.Text(key); },
        [&prompter](const QString& text) { prompter.Information(text); },
        [&prompter](const QString& text) { return prompter.AskYesNo(text); }};
    const support::UpdateOffer offer{workVersion, currentVersion, QString::fromLatin1(url)};
    // False leaves ending_ unchanged, and the log-in answer is then handled as usual.
    if (!support::UpdateEndsProgram(klok.ApplicationVersion(), offer, prompts, parts_.Opener))
        return false;
    // Set before OnEndProgram runs, so any log-in answer that arrives while the program ends
    // returns at once.
    ending_ = true;
    if (OnEndProgram)
        OnEndProgram();
    return true;
}

} // namespace farbidder::app
