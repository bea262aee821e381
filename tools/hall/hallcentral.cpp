/*
 * Plays the central system for off-site buyers on the hall. A TBuyerServer under the central's
 * network id takes their lines, and the component's log-in, log-out, clock-change and check-alive
 * callbacks keep a map of sessions keyed by the upper-cased buyer id. A log-in is checked against
 * the configured buyers and gateways and answered with versions and data-server addresses; on
 * success the buyer gets the details of every open clock. A one-second sweep started by Open logs
 * out buyers whose line is gone, and Close stops it and forgets every session. The Announce and
 * Send methods push sales, offers, closings and buyer data to the sessions.
 */
#include "hallcentral.h"

#include <algorithm>

namespace farbidder::hall {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {
// How often SweepLostLines checks that each logged-in buyer still has a line.
constexpr std::chrono::milliseconds kSweepInterval(1000);
} // namespace

THallCentral::THallCentral(const THallConfig& config, TEventLog& log, support::TimerFactory timers)
    : config_(config), log_(log),
      server_("central", config.Central.NetworkId, TClockApplicationType::VEngine, log),
      sweep_(timers())
{
    // Buyers off the hall's multicast get the administrative messages over their line.
    server_.RouteToBuyers("AdminMessages");
    server_.RouteToBuyers("GEToFarbidderMessages");
    protocol::TVILOSqErLo& c = Component();
    c.OnFarbidderLogin = [this](const QByteArray& sender, const QByteArray&, bool,
                                const QByteArray& clusterId, int version,
                                const QByteArray& password, bool, bool, bool,
                                const QByteArray&) { Login(sender, clusterId, password, version); };
    c.OnFarbidderLogout = [this](const QByteArray& sender, const QByteArray&,
                                 const QByteArray& clusterId, bool, int) {
        // Only a log-out for the sender's own id ends a session, and the comparison ignores case.
        if (clusterId.compare(sender, Qt::CaseInsensitive) == 0)
            Logout(sender, "logged out");
    };
    c.OnClockChange = [this](const QByteArray& sender, const QByteArray&, const QByteArray&,
                             int from, int to, bool) {
        // Clock changes from buyers who are not logged in are ignored.
        Session* session = SessionOf(sender);
        if (!session)
            return;
        session->Clock = to;
        log_.Write("central",
                   u"%1 moves from clock %2 to clock %3"_s.arg(QString::fromLatin1(sender))
                       .arg(from)
                       .arg(to));
        for (const TGatewayConfig& gateway : config_.Gateways) {
            // The clock's details go out only for a gateway serving the new clock while that clock
            // is open; with no IsClockOpen callback nothing is sent.
            if (gateway.Clock.Clock == to && IsClockOpen && IsClockOpen(to))
                SendClock(sender, gateway);
        }
    };
    c.OnCheckAlive = [this](const QByteArray& sender, const QByteArray&, const QByteArray& id) {
        // Echoes the request id back to the sender.
        Component().SendCheckAliveAnswer(sender, id);
    };
    sweep_->OnTimeout = [this] { SweepLostLines(); };
    // A logged-in buyer keeps his first line when his id joins again; otherwise the new line wins.
    server_.KeepsFirstLine = [this](const QByteArray& buyer) { return IsLoggedIn(buyer); };
}

THallCentral::~THallCentral() = default;

bool THallCentral::Open(QString& error)
{
    // The sweep starts only once the server listens.
    if (!server_.Listen(config_.Central.Address, config_.Central.Port, error))
        return false;
    sweep_->Start(kSweepInterval);
    return true;
}

void THallCentral::Close()
{
    sweep_->Stop();
    server_.Close();
    sessions_.clear();
}

THallCentral::Session* THallCentral::SessionOf(QByteArrayView buyer)
{
    // Keys are upper-cased, so jan and JAN find the same session.
    const auto it = sessions_.find(buyer.toByteArray().toUpper());
    return it == sessions_.end() ? nullptr : &*it;
}

const THallCentral::Session* THallCentral::SessionOf(QByteArrayView buyer) const
{
    const auto it = sessions_.constFind(buyer.toByteArray().toUpper());
    return it == sessions_.constEnd() ? nullptr : &*it;
}

void THallCentral::Login(const QByteArray& sender, const QByteArray& clusterId,
                         const QByteArray& password, int version)
{
    const THallBuyer* buyer = config_.BuyerByNetworkId(clusterId);
    // The checks run in order and the first failing one decides; for example, a known buyer with
    // the right password who is already logged in gets AlreadyLoggedIn even if no clock is open.
    LoginResult result = Accepted;
    // A buyer logs in under the id he joined with: nobody logs in for somebody else.
    if (!buyer || clusterId.compare(sender, Qt::CaseInsensitive) != 0)
        result = UnknownBuyer;
    else if (buyer->Password.compare(password, Qt::CaseInsensitive) != 0)
        result = WrongPassword;
    else if (!buyer->LoginEnabled)
        result = Refused;
    else if (SessionOf(sender))
        result = AlreadyLoggedIn;
    else if (std::none_of(config_.Gateways.begin(), config_.Gateways.end(),
                          [this](const TGatewayConfig& g) {
                              // With no gateways, or no IsClockOpen callback, none_of is true and
                              // the log-in is accepted without a clock.
                              return IsClockOpen && IsClockOpen(g.Clock.Clock);
                          }))
        result = AcceptedNoClock;

    // Indexed by the result's value, so the strings must follow LoginResult's order, with an empty
    // entry at 0.
    static constexpr const char* kResults[] = {"",
                                               "accepted",
                                               "accepted, no clock open",
                                               "refused: already logged in",
                                               "refused: unknown buyer",
                                               "refused: wrong password",
                                               "refused: log-in disabled"};
    log_.Write("central", u"log-in of %1 (version %2) %3"_s.arg(QString::fromLatin1(clusterId))
                              .arg(version)
                              .arg(QString::fromLatin1(kResults[result])));

    const QByteArray dataServer = QByteArray::number(config_.DataServer.Port)
                                      .prepend(config_.DataServer.Address.toLatin1() + ':');
    const TDataServerConfig& data = config_.DataServer;
    // Every log-in gets an answer, refusals included.
    Component().SendLoginResponseFarbidder(
        sender, result, {}, {}, {}, config_.Central.CurrentVersion, config_.Central.WorkVersion,
        data.PublicAddress.isEmpty() ? dataServer : data.PublicAddress,
        data.PrivateAddress.isEmpty() ? dataServer : data.PrivateAddress,
        config_.Central.UrlNewVersion, {}, {}, {});
    // Only accepted log-ins, with or without an open clock, create a session.
    if (result != Accepted && result != AcceptedNoClock)
        return;

    // The session is keyed upper-case like SessionOf, while Id keeps the sender's own spelling for
    // sending.
    Session& session = sessions_[sender.toUpper()];
    session.Buyer = buyer;
    session.Id = sender;
    session.LoginId = clusterId;
    for (const TGatewayConfig& gateway : config_.Gateways) {
        // Each gateway clock starts with the buyer's configured Allowed.
        session.Allowed[gateway.Clock.Clock] = buyer->Allowed;
        if (IsClockOpen && IsClockOpen(gateway.Clock.Clock))
            SendClock(sender, gateway);
    }
}

void THallCentral::SendClock(const QByteArray& buyer, const TGatewayConfig& gateway)
{
    // Nothing is sent to a buyer without a session.
    const Session* session = SessionOf(buyer);
    if (!session)
        return;
    const int clock = gateway.Clock.Clock;
    const QByteArray address = gateway.Address.toLatin1();
    protocol::TVILOSqErLo& c = Component();
    // Sends three messages in order: clock info with the gateway address, the clock's settings,
    // then the buyer's data for that clock.
    c.SendClockInfoUnicast(buyer, clock, gateway.AuctionName, gateway.AuctionShortName, true,
                           address, address, false, gateway.NetworkId, {});
    c.SendClockSettingsUnicast(buyer, clock, gateway.Clock.UpSpeedMs, gateway.Clock.DownSpeedMs,
                               gateway.SetBackSteps, gateway.GoodConnection,
                               gateway.AverageConnection, gateway.PoorConnection,
                               gateway.MaxInputTime);
    c.SendClockBuyerData(buyer, session->LoginId, clock, session->Buyer->BuyCode,
                         session->Allowed.value(clock, true), session->Buyer->NameShort);
}

void THallCentral::Logout(const QByteArray& sender, const char* why)
{
    // Logs only when a session was actually removed, so a second log-out is silent.
    if (sessions_.remove(sender.toUpper()))
        log_.Write("central",
                   u"%1 %2"_s.arg(QString::fromLatin1(sender), QString::fromLatin1(why)));
}

void THallCentral::SweepLostLines()
{
    // LoggedIn returns its own list, so Logout may remove sessions while the loop runs.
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
    // A clock never set for the session counts as not allowed.
    return session && session->Allowed.value(clock, false);
}

QByteArrayList THallCentral::LoggedIn() const
{
    QByteArrayList buyers;
    for (const Session& session : sessions_)
        buyers.append(session.Id);
    // Sorted, so callers see buyers in id order rather than map order.
    std::sort(buyers.begin(), buyers.end());
    return buyers;
}

int THallCentral::ClockOf(QByteArrayView buyer) const
{
    const Session* session = SessionOf(buyer);
    // Gives 0 for a buyer who is not logged in.
    return session ? session->Clock : 0;
}

QByteArrayList THallCentral::Targets(const QByteArray& target) const
{
    // ALL, in any case, means every logged-in buyer; any other target gives at most one session,
    // in its own spelling, so jan gives {Jan} if Jan logged in.
    if (target.compare("ALL", Qt::CaseInsensitive) == 0)
        return LoggedIn();
    const Session* session = SessionOf(target);
    return session ? QByteArrayList{session->Id} : QByteArrayList{};
}

void THallCentral::AnnounceSale(int clock, const THallLot& lot)
{
    for (const Session& session : sessions_) {
        // Only buyers on this clock hear of the sale.
        if (session.Clock == clock)
            Component().SendBuyerAgreement(session.Id, clock, lot.SoldPrice, lot.BuyerCode, 0,
                                           lot.BuyerCluster);
    }
}

void THallCentral::AnnounceOffer(int clock, const THallLot& lot)
{
    // Rounds half up to whole kilograms: 12.5 becomes 13 and 12.4 becomes 12.
    const int weight = static_cast<int>(lot.WeightKg + 0.5);
    const int productCode = lot.Field(16).toInt();
    // Unlike sales, offers go to every logged-in buyer whatever his clock.
    for (const QByteArray& buyer : LoggedIn())
        Component().SendActualOffer(buyer, clock, lot.Field(5), lot.Field(9), weight, productCode);
}

void THallCentral::AnnounceClosed(int clock, int endingTime)
{
    for (const QByteArray& buyer : LoggedIn())
        Component().SendAuctionClosed(buyer, clock, endingTime);
}

void THallCentral::SendBuyerData(const QByteArray& buyer, int clock, bool allowed)
{
    Session* session = SessionOf(buyer);
    if (!session)
        return;
    // Stored so that a later SendClock for this clock sends the same permission and MayBuy reports
    // it.
    session->Allowed[clock] = allowed;
    Component().SendClockBuyerData(session->Id, session->LoginId, clock, session->Buyer->BuyCode,
                                   allowed, session->Buyer->NameShort);
}

void THallCentral::Drop(const QByteArray& buyer)
{
    // Only the line is cut; the session ends at the next sweep, which finds the buyer no longer
    // joined.
    server_.Drop(buyer);
}

} // namespace farbidder::hall
