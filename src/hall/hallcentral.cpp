/*
 * Plays the central auction system on a TBuyerServer. The constructor hooks the protocol
 * component's log-in, log-out, clock-change and check-alive callbacks, and a sweep timer logs out
 * buyers whose line has dropped. A log-in passes through Login, which may delay or drop the answer
 * under the admin's faults, then through AnswerLogin, which checks it, takes over the line and
 * records a Session under the upper-cased line id before sending the open clocks. Those sessions
 * are the state shared by IsLoggedIn, MayBuy, LoggedIn, Targets and the Announce methods. Late
 * answers exist only after UseFaults, which also supplies the faults that ask for them; Close
 * stops the sweep, clears pending late answers and forgets every session.
 */
#include "hall/hallcentral.h"

#include "hall/clockannouncement.h"

#include <algorithm>

namespace farbidder::hall {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {

// A dropped buyer stays logged in for up to about this long before SweepLostLines logs him out.
constexpr std::chrono::milliseconds kSweepInterval(1000);

// Indexed by LoginResult, whose values start at 1, so entry 0 is never read by AnswerLogin;
// WrongPassword, for example, is 5 and reads "refused: wrong password".
constexpr const char* kResults[] = {"",
                                    "accepted",
                                    "accepted, no clock open",
                                    "refused: already logged in",
                                    "refused: unknown buyer",
                                    "refused: wrong password",
                                    "refused: log-in disabled"};

// The network id a join frame ("_UCI") names, or nothing for any other frame.
std::optional<QByteArray> JoiningBuyer(QByteArrayView frame)
{
    // A join frame starts with \x01, the "_UCI" tag and \x02; any frame without that prefix is not
    // a join.
    static constexpr QByteArrayView kJoin("\x01_UCI\x02");
    if (!frame.startsWith(kJoin))
        return std::nullopt;
    QByteArrayView body = frame.sliced(kJoin.size());
    // Cutting at each end mark in turn keeps the shorter prefix. For example, "B12;x\x03" becomes
    // "B12;x" after the \x03 cut and "B12" after the ';' cut. With neither mark present, the whole
    // rest of the frame is the id.
    for (const char end : {'\x03', ';'}) {
        if (const qsizetype at = body.indexOf(end); at >= 0)
            body = body.first(at);
    }
    return body.toByteArray();
}

// Every part of the clock's lot beyond what the screens show: boxes left, kg a box, boxes,
// sale method, and twelve stacks the hall does not have.
template <typename Send> void SendLotInformation(const THallLot& lot, Send&& send)
{
    // The box count is taken as at least 1 for the division, so a lot with zero boxes never
    // divides by zero.
    const int boxContent = static_cast<int>(lot.WeightKg / std::max(1, lot.Boxes) + 0.5);
    // Boxes is sent twice, as the boxes left and as the boxes. The sale method and twelve zeros
    // for the stacks follow it.
    send(lot.Boxes, boxContent, lot.Boxes, lot.SalesType, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

} // namespace

// sweep_ is made from timers_ after timers_ has been moved in, which relies on timers_ being
// declared before sweep_, as it is in the header.
THallCentral::THallCentral(const THallConfig& config, TEventLog& log, support::TimerFactory timers)
    : config_(config), log_(log),
      server_("central", config.Central.NetworkId, TClockApplicationType::VEngine, log),
      multicast_(config.Central, log), timers_(std::move(timers)), sweep_(timers_())
{
    // Buyers off the hall's multicast get the administrative messages over their line.
    server_.RouteToBuyers("AdminMessages");
    server_.RouteToBuyers("GEToFarbidderMessages");
    protocol::TVILOSqErLo& c = Component();
    // Only the sender, cluster id, password and version reach Login; the other log-in fields are
    // ignored.
    c.OnFarbidderLogin = [this](const QByteArray& sender, const QByteArray&, bool,
                                const QByteArray& clusterId, int version,
                                const QByteArray& password, bool, bool, bool,
                                const QByteArray&) { Login(sender, clusterId, password, version); };
    c.OnFarbidderLogout = [this](const QByteArray& sender, const QByteArray&,
                                 const QByteArray& clusterId, bool, int) {
        // A log-out counts only when it names the sender's own id, ignoring case, so one line
        // cannot log out another buyer.
        if (clusterId.compare(sender, Qt::CaseInsensitive) == 0)
            Logout(sender, "logged out");
    };
    c.OnClockChange = [this](const QByteArray& sender, const QByteArray&, const QByteArray&,
                             int from, int to, bool) {
        // A clock change from a line without a session is ignored and is not logged.
        Session* session = SessionOf(sender);
        if (!session)
            return;
        session->Clock = to;
        log_.Write("central",
                   u"%1 moves from clock %2 to clock %3"_s.arg(QString::fromLatin1(sender))
                       .arg(from)
                       .arg(to));
        // After the move, the buyer gets the new clock's buyer data, information and settings only
        // if that clock is open. If IsClockOpen is unset, every clock counts as closed.
        for (const TGatewayConfig& gateway : config_.Gateways) {
            if (gateway.Clock.Clock == to && IsClockOpen && IsClockOpen(to))
                SendClock(sender, gateway);
        }
    };
    c.OnCheckAlive = [this](const QByteArray& sender, const QByteArray&, const QByteArray& id) {
        CheckAlive(sender, id);
    };
    sweep_->OnTimeout = [this] { SweepLostLines(); };
    // Both server hooks are answered from this object: whether a buyer has a session, and whether
    // a join frame falls under the join fault.
    server_.KeepsFirstLine = [this](const QByteArray& buyer) { return IsLoggedIn(buyer); };
    server_.Ignores = [this](QByteArrayView frame) { return IgnoresJoin(frame); };
}

THallCentral::~THallCentral() = default;

void THallCentral::UseFaults(const THallFaults& faults, support::SteadyClock clock)
{
    // Only a pointer is kept, so later admin changes to the faults take effect without another
    // call; the faults object has to outlive this one.
    faults_ = &faults;
    lateAnswers_ = std::make_unique<TDeferredCalls>(timers_, std::move(clock));
}

bool THallCentral::Open(QString& error)
{
    // Only a listen failure makes Open fail; a multicast failure is logged and the hall runs on.
    if (!server_.Listen(config_.Central.Address, config_.Central.Port, error))
        return false;
    // The buyers' lines carry everything a client needs: the hall runs on without multicast.
    QString why;
    if (!multicast_.Open(why))
        log_.Write("central", why);
    // The sweep starts only once the server listens.
    sweep_->Start(kSweepInterval);
    return true;
}

void THallCentral::Close()
{
    // The sweep and the pending late log-ins are stopped first, so neither fires against the
    // closed server.
    sweep_->Stop();
    if (lateAnswers_)
        lateAnswers_->Clear();
    multicast_.Close();
    server_.Close();
    // Sessions are dropped without OnMayNotBuy calls, so a reopen starts with nobody logged in.
    sessions_.clear();
}

THallCentral::Session* THallCentral::SessionOf(QByteArrayView buyer)
{
    // Upper-casing the key makes every lookup ignore case, matching how AnswerLogin and Logout key
    // the sessions.
    const auto it = sessions_.find(buyer.toByteArray().toUpper());
    return it == sessions_.end() ? nullptr : &*it;
}

const THallCentral::Session* THallCentral::SessionOf(QByteArrayView buyer) const
{
    const auto it = sessions_.constFind(buyer.toByteArray().toUpper());
    return it == sessions_.constEnd() ? nullptr : &*it;
}

bool THallCentral::IgnoresJoin(QByteArrayView frame)
{
    // When no buyer has the join fault, this returns before the frame is parsed.
    if (!faults_ || faults_->JoinUnanswered.All().isEmpty())
        return false;
    const std::optional<QByteArray> buyer = JoiningBuyer(frame);
    if (!buyer || !faults_->JoinUnanswered.Of(*buyer))
        return false;
    log_.Write("central", u"join of %1 left unanswered (fault)"_s.arg(QString::fromLatin1(*buyer)));
    return true;
}

void THallCentral::Login(const QByteArray& sender, const QByteArray& clusterId,
                         const QByteArray& password, int version)
{
    // The delay is looked up by the id the line joined with, not by the cluster id the log-in
    // names. NeverAnswered drops the log-in, zero or less answers at once, and a positive value
    // schedules the answer.
    const int delay = faults_ ? faults_->LoginDelay.Of(server_.IdOf(sender)) : 0;
    if (delay == THallFaults::NeverAnswered) {
        log_.Write("central",
                   u"log-in of %1 never answered (fault)"_s.arg(QString::fromLatin1(clusterId)));
        return;
    }
    if (delay <= 0) {
        AnswerLogin(sender, clusterId, password, version);
        return;
    }
    log_.Write("central",
               u"log-in of %1 answered %2 ms late (fault)"_s.arg(QString::fromLatin1(clusterId))
                   .arg(delay));
    // The log-in values are captured by copy. When the delay ends, the log-in is answered only if
    // the sender's line is still joined, so a line dropped in the meantime gets neither an answer
    // nor a session.
    lateAnswers_->At(lateAnswers_->Now() + std::chrono::milliseconds(delay),
                     [this, sender, clusterId, password, version] {
                         if (server_.IsJoined(sender))
                             AnswerLogin(sender, clusterId, password, version);
                     });
}

THallCentral::LoginResult THallCentral::Check(const QByteArray& joinedAs, const THallBuyer* buyer,
                                              const QByteArray& clusterId,
                                              const QByteArray& password) const
{
    // A buyer logs in under the id he joined with: nobody logs in for somebody else.
    if (!buyer || clusterId.compare(joinedAs, Qt::CaseInsensitive) != 0)
        return UnknownBuyer;
    // The first failing check decides. A wrong password on a disabled buyer therefore reports
    // WrongPassword, and AlreadyLoggedIn comes only with correct credentials. Passwords are
    // compared ignoring case.
    if (buyer->Password.compare(password, Qt::CaseInsensitive) != 0)
        return WrongPassword;
    if (!buyer->LoginEnabled)
        return Refused;
    if (SessionOf(joinedAs))
        return AlreadyLoggedIn;
    // The result is Accepted when at least one configured clock is open, and AcceptedNoClock
    // otherwise, which includes the case where IsClockOpen is unset.
    const bool anyOpen = std::any_of(
        config_.Gateways.begin(), config_.Gateways.end(),
        [this](const TGatewayConfig& g) { return IsClockOpen && IsClockOpen(g.Clock.Clock); });
    return anyOpen ? Accepted : AcceptedNoClock;
}

void THallCentral::AnswerLogin(const QByteArray& sender, const QByteArray& clusterId,
                               const QByteArray& password, int version)
{
    // A second line of a logged-in buyer has a name of its own and is refused as his.
    const QByteArray joinedAs = server_.IdOf(sender);
    // The buyer is found by the cluster id he logged in with; Check then requires that id to match
    // the joined id.
    const THallBuyer* buyer = config_.BuyerByNetworkId(clusterId);
    const LoginResult result = Check(joinedAs, buyer, clusterId, password);
    log_.Write("central", u"log-in of %1 (version %2) %3"_s.arg(QString::fromLatin1(clusterId))
                              .arg(version)
                              .arg(QString::fromLatin1(kResults[result])));
    // A refusal is answered on the sender's own line, with the buyer possibly null, and creates no
    // session.
    if (result != Accepted && result != AcceptedNoClock) {
        SendLoginResponse(sender, result, buyer);
        return;
    }
    // A second client whose first has gone takes the buyer's line over.
    const QByteArray line = server_.TakeOver(sender);
    SendLoginResponse(line, result, buyer);
    // The session's key and Id both come from the taken-over line, so later lookups by that line
    // find it. Clock stays 0 until the client reports a clock change.
    Session& session = sessions_[line.toUpper()];
    session.Buyer = buyer;
    session.Id = line;
    session.LoginId = clusterId;
    for (const TGatewayConfig& gateway : config_.Gateways) {
        // Every configured clock starts with the buyer's configured allowance; SendBuyerData can
        // change it per clock later.
        session.Allowed[gateway.Clock.Clock] = buyer->Allowed;
        if (IsClockOpen && IsClockOpen(gateway.Clock.Clock))
            SendClock(line, gateway);
    }
}

void THallCentral::SendLoginResponse(const QByteArray& sender, LoginResult result,
                                     const THallBuyer* buyer)
{
    const TCentralConfig& central = config_.Central;
    // The central's versions apply unless the buyer has his own, where a negative value means he
    // has none. A per-buyer admin setting from SetVersions replaces both. For example, central 5/4
    // with a buyer's current version 7 and work version -1 gives 7/4.
    Versions versions{central.CurrentVersion, central.WorkVersion};
    if (buyer && buyer->CurrentVersion >= 0)
        versions.Current = buyer->CurrentVersion;
    if (buyer && buyer->WorkVersion >= 0)
        versions.Work = buyer->WorkVersion;
    versions = versions_.Of(server_.IdOf(sender)).value_or(versions);

    // This builds "address:port", for example "host:8080". It is used for the public and the
    // private address whenever those are empty.
    const QByteArray dataServer = QByteArray::number(config_.DataServer.Port)
                                      .prepend(config_.DataServer.Address.toLatin1() + ':');
    const TDataServerConfig& data = config_.DataServer;
    // The multicast port and group go out only when multicast opened; otherwise they are sent
    // empty.
    const bool multicast = multicast_.IsOpen();
    Component().SendLoginResponseFarbidder(
        sender, result, {}, multicast ? QByteArray::number(central.MulticastPort) : QByteArray(),
        multicast ? central.MulticastGroup : QByteArray(), versions.Current, versions.Work,
        data.PublicAddress.isEmpty() ? dataServer : data.PublicAddress,
        data.PrivateAddress.isEmpty() ? dataServer : data.PrivateAddress, central.UrlNewVersion, {},
        {}, {});
}

void THallCentral::CheckAlive(const QByteArray& sender, const QByteArray& id)
{
    const QByteArray buyer = server_.IdOf(sender);
    // Under the check-alive fault, the request is dropped without any answer or log line.
    if (faults_ && faults_->CheckAliveUnanswered.Of(buyer))
        return;
    // A line that is not logged in would otherwise look alive while nothing else answers it.
    if (!SessionOf(sender)) {
        log_.Write("central",
                   u"check-alive of %1, who is not logged in: told he is logged off"_s.arg(
                       QString::fromLatin1(sender)));
        Component().SendLogOffFarbidder(sender, buyer);
        return;
    }
    Component().SendCheckAliveAnswer(sender, id);
}

// The buyer data first: a client that follows the clock of the first clock information already
// holds its buyer id then.
void THallCentral::SendClock(const QByteArray& buyer, const TGatewayConfig& gateway)
{
    // Only buyers with a session get the clock; the others are skipped silently.
    const Session* session = SessionOf(buyer);
    if (!session)
        return;
    const int clock = gateway.Clock.Clock;
    protocol::TVILOSqErLo& c = Component();
    c.SendClockBuyerData(buyer, session->LoginId, clock, session->Buyer->BuyCode,
                         session->Allowed.value(clock, true), session->Buyer->NameShort);
    SendClockInformation(gateway,
                         [&](auto&&... parts) { c.SendClockInfoUnicast(buyer, parts...); });
    SendClockSettings(gateway,
                      [&](auto&&... parts) { c.SendClockSettingsUnicast(buyer, parts...); });
}

int THallCentral::AnnounceClock(const TGatewayConfig& gateway, const QByteArray& target)
{
    // For "ALL", every logged-in buyer gets the clock and the multicast group gets it too. For one
    // id, only his session does, or nobody when he is not logged in. The return value counts
    // unicast buyers only.
    const QByteArrayList buyers = Targets(target);
    for (const QByteArray& buyer : buyers)
        SendClock(buyer, gateway);
    if (target.compare("ALL", Qt::CaseInsensitive) == 0) {
        multicast_.SendClockInformation(gateway);
        multicast_.SendClockSettings(gateway);
    }
    return static_cast<int>(buyers.size());
}

void THallCentral::AnnounceSettings(const TGatewayConfig& gateway)
{
    protocol::TVILOSqErLo& c = Component();
    // Settings go to every logged-in buyer, whichever clock he follows.
    for (const QByteArray& buyer : LoggedIn())
        SendClockSettings(gateway,
                          [&](auto&&... parts) { c.SendClockSettingsUnicast(buyer, parts...); });
    multicast_.SendClockSettings(gateway);
}

void THallCentral::Logout(const QByteArray& sender, const char* why)
{
    // Nothing happens unless a session existed under the upper-cased id, so a repeated log-out is
    // logged only once. OnMayNotBuy gets clock 0, meaning every clock.
    if (!sessions_.remove(sender.toUpper()))
        return;
    log_.Write("central", u"%1 %2"_s.arg(QString::fromLatin1(sender), QString::fromLatin1(why)));
    if (OnMayNotBuy)
        OnMayNotBuy(sender, 0);
}

void THallCentral::SweepLostLines()
{
    // The loop runs over a copied list, so Logout can remove sessions during it.
    for (const QByteArray& buyer : LoggedIn()) {
        if (!server_.IsJoined(buyer))
            Logout(buyer, "lost the line and is logged out");
    }
}

bool THallCentral::IsLoggedIn(QByteArrayView buyer) const
{
    return SessionOf(buyer);
}

const THallBuyer* THallCentral::LoggedInBuyer(QByteArrayView buyer) const
{
    const Session* session = SessionOf(buyer);
    return session ? session->Buyer : nullptr;
}

bool THallCentral::MayBuy(QByteArrayView buyer, int clock) const
{
    const Session* session = SessionOf(buyer);
    // A clock with no entry counts as not allowed.
    return session && session->Allowed.value(clock, false);
}

QByteArrayList THallCentral::LoggedIn() const
{
    QByteArrayList buyers;
    for (const Session& session : sessions_)
        buyers.append(session.Id);
    // Sorting gives the admin's listings and the sends a stable order.
    std::sort(buyers.begin(), buyers.end());
    return buyers;
}

int THallCentral::ClockOf(QByteArrayView buyer) const
{
    const Session* session = SessionOf(buyer);
    // This returns 0 for a buyer who is not logged in or has not yet reported a clock change.
    return session ? session->Clock : 0;
}

QByteArrayList THallCentral::Targets(const QByteArray& target) const
{
    if (target.compare("ALL", Qt::CaseInsensitive) == 0)
        return LoggedIn();
    const Session* session = SessionOf(target);
    // Any target other than "ALL" (compared ignoring case) is one buyer. The id returned is the
    // session's own spelling, not the target's.
    return session ? QByteArrayList{session->Id} : QByteArrayList{};
}

void THallCentral::AnnounceSale(int clock, const THallLot& lot)
{
    // The sale goes only to buyers whose last reported clock is this one.
    for (const Session& session : sessions_) {
        if (session.Clock == clock)
            Component().SendBuyerAgreement(session.Id, clock, lot.SoldPrice, lot.BuyerText(), 0,
                                           lot.BuyerCluster);
    }
}

void THallCentral::AnnounceOffer(int clock, const THallLot& lot)
{
    // The weight is made an int by adding 0.5 and truncating. A product code that is not a number
    // reads as 0.
    const int weight = static_cast<int>(lot.WeightKg + 0.5);
    const int productCode = lot.Field(16).toInt();
    protocol::TVILOSqErLo& c = Component();
    for (const QByteArray& buyer : LoggedIn()) {
        // Every logged-in buyer gets the offer, but only those following this clock get the extra
        // lot information.
        c.SendActualOffer(buyer, clock, lot.Field(5), lot.Field(9), weight, productCode);
        if (ClockOf(buyer) == clock)
            SendLotInformation(lot, [&](auto&&... parts) {
                c.SendAdditionalCurrentLotInformation(buyer, clock, parts...);
            });
    }
}

void THallCentral::AnnounceClosed(int clock, int endingTime)
{
    // Every logged-in buyer hears of the close, whichever clock he follows.
    for (const QByteArray& buyer : LoggedIn())
        Component().SendAuctionClosed(buyer, clock, endingTime);
}

void THallCentral::SendBuyerData(const QByteArray& buyer, int clock, bool allowed)
{
    Session* session = SessionOf(buyer);
    if (!session)
        return;
    // The allowance is stored before it is sent, so MayBuy reflects it at once. A refusal also
    // fires OnMayNotBuy for this clock.
    session->Allowed[clock] = allowed;
    Component().SendClockBuyerData(session->Id, session->LoginId, clock, session->Buyer->BuyCode,
                                   allowed, session->Buyer->NameShort);
    if (!allowed && OnMayNotBuy)
        OnMayNotBuy(session->Id, clock);
}

void THallCentral::SetVersions(const QByteArray& buyer, int current, int work)
{
    versions_.Set(buyer, Versions{current, work});
}

void THallCentral::Drop(const QByteArray& buyer)
{
    server_.Drop(buyer);
}

} // namespace farbidder::hall
