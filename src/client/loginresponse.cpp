// The central system's answer to the log-in: first the version check, then the result.
#include "client/clockcontroller.h"
#include "client/iloginforms.h"
#include "client/loginprocedure.h"
#include "client/prompter.h"
#include "support/clientupdate.h"
#include "support/clientsettings.h"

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

// Only the log-in waiting for its answer takes it: an answer that comes when none is awaited
// (late, twice, unasked) changes nothing.
void TLoginProcedure::LoginResponse(int result, int currentVersion, int workVersion,
                                    const QByteArray& astaPublicIp, const QByteArray& astaPrivateIp,
                                    const QByteArray& urlNewVersion)
{
    if (step_ != TStep::AwaitingAnswer)
        return;
    const auto apply = [this, result, astaPublicIp, astaPrivateIp] {
        Guarded([&] { ApplyResult(result, astaPublicIp, astaPrivateIp); });
    };
    if (!OfferUpdate(currentVersion, workVersion, urlNewVersion, apply))
        apply();
}

void TLoginProcedure::ApplyResult(int result, const QByteArray& astaPublicIp,
                                  const QByteArray& astaPrivateIp)
{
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
        CentralLoggedIn();
        return;
    }
    case 3:
        CloseSession({});
        klok.Component().LinkApplication(1, klok.Login.OwnBuyerNetworkId,
                                         TClockApplicationType::VEngine,
                                         klok.Login.CentralNetworkId);
        Refused(klok.Text(u"@msgBuyerAlreadyLoggedIn"_s), u"DCI"_s);
        break;
    case 4:
        CloseSession({});
        Refused(klok.Text(u"@msgWrongClusterID"_s), u"NCI"_s);
        break;
    case 5:
        CloseSession({});
        Refused(klok.Text(u"@msgWrongPassword"_s), u"NPW"_s);
        break;
    case 6:
        CloseSession({});
        loginAborted_ = true;
        screen.SetLoginStatus({});
        break;
    default:
        // Not an answer: the wait goes on.
        if (step_ == TStep::AwaitingAnswer && !wait_->IsActive())
            wait_->Start(ConnectTimeOut);
        return;
    }
    CentralFailed();
}

void TLoginProcedure::Refused(const QString& loginStatus, const QString& centralStatus)
{
    display::IKlokScherm& screen = parts_.Klok.Logic().Screen();
    loginAborted_ = true;
    screen.SetCentralStatus(centralStatus);
    screen.SetLoginStatus(loginStatus);
}

// A build the central system no longer accepts takes the new version without being asked; an
// older one than the newest is asked. Taking it opens the download address and ends the
// program at once, without a log-out. While the buyer reads or answers, the log-in waits for
// him, not for the time-out. False when no update is due.
bool TLoginProcedure::OfferUpdate(int currentVersion, int workVersion, const QByteArray& url,
                                  std::function<void()> declined)
{
    IPrompter& prompter = parts_.Prompter;
    TdmKlok& klok = parts_.Klok;
    const support::UpdatePrompts prompts{
        [&klok](const QString& key) { return klok.Text(key); },
        [&prompter](const QString& text, std::function<void()> then) {
            prompter.ShowLater(TPromptKind::Information, text, std::move(then));
        },
        [&prompter](const QString& text, std::function<void(bool)> answer) {
            prompter.AskLater(text, std::move(answer));
        }};
    const support::UpdateOffer offer{workVersion, currentVersion, QString::fromLatin1(url)};
    wait_->Stop();
    step_ = TStep::AskingUpdate;
    const bool asking = support::OfferUpdate(
        klok.ApplicationVersion(), offer, prompts, parts_.Opener,
        [this, attempt = attempt_, declined = std::move(declined)](bool endsProgram) {
            if (!Current(attempt, TStep::AskingUpdate))
                return;
            if (!endsProgram) {
                step_ = TStep::AwaitingAnswer;
                declined();
                return;
            }
            ending_ = true;
            step_ = TStep::Idle;
            parts_.Forms.CloseConnecting();
            if (OnEndProgram)
                OnEndProgram();
        });
    if (!asking)
        step_ = TStep::AwaitingAnswer;
    return asking;
}

} // namespace farbidder::app
