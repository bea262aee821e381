/*
 * Runs the hall's TCP server for off-site buyers. Each incoming frame is decrypted and may be
 * dropped by Ignores, and each outgoing frame is encrypted and may be held back per line once
 * DelayLines is set. Joins tracks where each buyer's messages go (homes_). When a buyer joins on a
 * new line, it either cuts his older lines or, when KeepsFirstLine approves, keeps the first and
 * gives the new line a name of its own so answers never cross. TakeOver later makes such a named
 * line his own again, and IdOf maps names back to ids for Drop and the delay lookup. Close forgets
 * all line bookkeeping and pending held frames.
 */
#include "hall/buyerserver.h"

#include "messaging/transports.h"
#include "protocol/gatewayroutes.h"
#include "hall/sendroutes.h"

#include <QRandomGenerator>
#include <algorithm>

namespace farbidder::hall {

using namespace Qt::StringLiterals;
using messaging::TQMXConnectiontype;
using protocol::TClockApplicationType;

namespace {
// The type under which every joined buyer and every named second line is registered, and which
// RouteToBuyers targets.
const QByteArray kInternetBuyer =
    protocol::ClockApplicationTypeName(TClockApplicationType::InternetBuyer);
} // namespace

TBuyerServer::TBuyerServer(const char* name, const QByteArray& networkId,
                           TClockApplicationType type, TEventLog& log)
    : name_(name), log_(log)
{
    component_.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    component_.Loaded();
    component_.MasterNetworkId = networkId;
    // Only the buyers' TCP line: nothing opens until Listen, and no multicast at all.
    for (const auto& connection : component_.Connections())
        connection->NetworkPort = 0;
    component_.RegisterLocalIdentity(networkId, type);

    // Decryption comes first, so Ignores judges the plain frame; clearing data is how a frame is
    // dropped unread.
    component_.onrawdatain = [this](QByteArray& data) {
        data = cipher_.Decrypt(data);
        if (Ignores && Ignores(data))
            data.clear();
    };
    // The frame is encrypted before it can be held, so a held frame is later written as is. The
    // delay is looked up by IdOf, so a named second line shares its buyer's delay.
    component_.OnBeforeDataOut = [this](int, messaging::TQMXMessageStruc& message,
                                        QByteArray& frame) {
        frame = cipher_.Encrypt(frame);
        if (!delayOf_)
            return;
        const TLineDelay delay = delayOf_(IdOf(message.DestinationNetworkId));
        // A delay of zero with no jitter sends the frame at once.
        if (delay.Ms > 0 || delay.JitterMs > 0)
            Hold(message.DestinationNetworkId, frame, delay);
    };
    component_.OnErrorlog = [this](messaging::TQMXDataDirection, const QByteArray& address, int,
                                   const QByteArray& text) {
        log_.Write(name_, QString::fromLatin1(text) +
                              (address.isEmpty() ? QString()
                                                 : u" from "_s + QString::fromLatin1(address)));
    };
    component_.OnNewUdpunicastConnection = [this](int, const QByteArray&, const QByteArray& buyer) {
        Joins(buyer);
    };
}

// Clears the callbacks that call into this server's log and Joins, so neither can run while the
// component, destroyed after this body, shuts down.
TBuyerServer::~TBuyerServer()
{
    component_.OnErrorlog = nullptr;
    component_.OnNewUdpunicastConnection = nullptr;
}

// delayOf_ and delayed_ are set together here, and Hold is reached only when delayOf_ is set, so
// Hold always has a scheduler.
void TBuyerServer::DelayLines(support::TimerFactory timers, support::SteadyClock clock,
                              std::function<TLineDelay(QByteArrayView buyer)> delayOf)
{
    delayed_ = std::make_unique<TDeferredCalls>(std::move(timers), std::move(clock));
    delayOf_ = std::move(delayOf);
}

// The frame leaves later on the same line; what goes out now is the bare line end.
void TBuyerServer::Hold(const QByteArray& addressee, QByteArray& frame, const TLineDelay& delay)
{
    // Finds the buyer's accepted line through his remote host entry's address and port, or else by
    // a client carrying his id. With no line found, the frame is left untouched and goes out now.
    const messaging::TQMXConnectionInfo* server = Server();
    const messaging::TQMXRemoteHostInfo* host = server->RemoteHosts.ByNetworkId(addressee);
    const messaging::TQMXClientConnectionInfo* client =
        host ? server->AcceptedClients.ByAddressAndPort(host->RemoteHostAddress,
                                                        host->RemoteHostPort)
             : nullptr;
    if (!client)
        client = server->AcceptedClients.ByNetworkId(addressee);
    if (!client)
        return;
    const int line = client->ClientConnectionID;
    // bounded(2J+1) draws 0..2J, and subtracting J gives -J..+J; for J=5, a draw of 0..10 becomes
    // -5..+5.
    const int jitter =
        delay.JitterMs > 0
            ? static_cast<int>(QRandomGenerator::global()->bounded(2 * delay.JitterMs + 1)) -
                  delay.JitterMs
            : 0;
    const TDeferredCalls::Time now = delayed_->Now();
    // A line keeps the order of its frames, whatever the jitter draws.
    const TDeferredCalls::Time due =
        std::max({now + std::chrono::milliseconds(delay.Ms + jitter), lineDue_.value(line), now});
    lineDue_.insert(line, due);
    // The bytes are written straight to the transport, bypassing the component, so they are not
    // encrypted twice. The line's entry is removed only if no later frame has pushed its due time
    // further.
    delayed_->At(due, [this, line, due, bytes = frame + '\r'] {
        if (messaging::TcpServerTransport* transport = Transport())
            transport->Write(line, bytes);
        if (lineDue_.value(line) == due)
            lineDue_.remove(line);
    });
    frame.clear();
}

// Called on each new unicast connection with the id the buyer joined with.
void TBuyerServer::Joins(const QByteArray& buyer)
{
    messaging::TQMXConnectionInfo* server = Server();
    messaging::TQMXRemoteHostInfo* host =
        server && !buyer.isEmpty() ? server->RemoteHosts.ByNetworkId(buyer) : nullptr;
    if (!host)
        return;
    // Drops the names of closed second lines first, so a name never outlives its line.
    ForgetGoneLines();
    // The join just taken points the buyer's messages at the line it came on.
    const Line joining{host->RemoteHostAddress, host->RemoteHostPort};
    // Ids are matched case-insensitively throughout, hence the upper-cased key.
    const QByteArray key = buyer.toUpper();
    const auto home = homes_.constFind(key);
    // The first line wins only when it differs from the joining one, is still open, and
    // KeepsFirstLine approves. The host entry the join redirected is then pointed back at the
    // first line.
    if (home != homes_.cend() && *home != joining && IsOpen(*home) && KeepsFirstLine &&
        KeepsFirstLine(buyer)) {
        host->RemoteHostAddress = home->Address;
        host->RemoteHostPort = home->Port;
        Register(buyer, home->Address);
        NameSecondLine(buyer, joining);
        return;
    }
    // Otherwise the joining line becomes home, and every other line under the same id is cut.
    homes_.insert(key, joining);
    CutOtherLines(buyer, joining);
    Register(buyer, joining.Address);
    // A client joins twice on one line (at the connect and when it links us): one event.
    if (joined_.contains(buyer))
        return;
    joined_.append(buyer);
    log_.Write(name_, u"%1 joined from %2"_s.arg(QString::fromLatin1(buyer),
                                                 QString::fromLatin1(joining.Address)));
    // Fires once per buyer until Joined prunes him or Close clears the list.
    if (OnJoined)
        OnJoined(buyer);
}

// Records the buyer as an application of kInternetBuyer type at this address under the hall's
// network id, so typed sends reach him.
void TBuyerServer::Register(const QByteArray& buyer, const QByteArray& address)
{
    component_.NetworkInfo().RegisterApplication(component_.MasterNetworkId, kInternetBuyer, buyer,
                                                 address, {}, 0, 0);
}

// Two lines under one id would share every answer meant for one of them: the second one gets a
// name of its own, and its sender is known by it from now on.
void TBuyerServer::NameSecondLine(const QByteArray& buyer, const Line& line)
{
    messaging::TQMXConnectionInfo* server = Server();
    messaging::TQMXClientConnectionInfo* accepted =
        server->AcceptedClients.ByAddressAndPort(line.Address, line.Port);
    if (!accepted)
        return;
    // Keyed by "address:port", so a repeated join on the same line reuses its name. The counter is
    // shared by all buyers: the first second line of "B12" becomes "B12/1", and the next second
    // line of any buyer gets "/2".
    SecondLine& second = secondLines_[line.Key()];
    QByteArray& name = second.Name;
    if (name.isEmpty()) {
        second.Where = line;
        name = buyer + '/' + QByteArray::number(++secondLineCount_);
        idOfSecondLine_.insert(name.toUpper(), buyer);
        log_.Write(name_, u"%1 joined on a second line from %2; his messages stay on the first, "
                          u"the second is answered as %3"_s.arg(QString::fromLatin1(buyer),
                                                                QString::fromLatin1(line.Address),
                                                                QString::fromLatin1(name)));
    }
    // Renaming the accepted client and giving it a host entry of its own makes answers addressed
    // to the name go to this line only.
    accepted->NetworkID = name;
    messaging::TQMXRemoteHostInfo* host = server->RemoteHosts.ByNetworkId(name);
    if (!host)
        host = &server->RemoteHosts.Add();
    host->RemoteHostNetworkID = name;
    host->RemoteHostAddress = line.Address;
    host->RemoteHostPort = line.Port;
    host->Joined = true;
    Register(name, line.Address);
}

void TBuyerServer::CutOtherLines(const QByteArray& buyer, const Line& kept)
{
    messaging::TcpServerTransport* transport = Transport();
    if (!transport)
        return;
    QList<int> others;
    for (const auto& accepted : Server()->AcceptedClients) {
        // Ids compare case-insensitively, and lines by address and port, so only the kept line
        // survives.
        if (accepted->NetworkID.compare(buyer, Qt::CaseInsensitive) == 0 &&
            Line{accepted->Networkaddress, accepted->NetworkPort} != kept)
            others.append(accepted->ClientConnectionID);
    }
    if (!others.isEmpty())
        log_.Write(name_, u"%1 joined on a new line; the old one is cut"_s.arg(
                              QString::fromLatin1(buyer)));
    for (const int line : others)
        transport->DisconnectClient(line);
}

// A second line whose address and port has no accepted client any more is forgotten, together with
// its name, so IdOf stops mapping it.
void TBuyerServer::ForgetGoneLines()
{
    for (auto it = secondLines_.begin(); it != secondLines_.end();) {
        if (IsOpen(it->Where)) {
            ++it;
            continue;
        }
        idOfSecondLine_.remove(it->Name.toUpper());
        it = secondLines_.erase(it);
    }
}

bool TBuyerServer::IsOpen(const Line& line) const
{
    const messaging::TQMXConnectionInfo* server = Server();
    return server && server->AcceptedClients.ByAddressAndPort(line.Address, line.Port);
}

QByteArray TBuyerServer::TakeOver(const QByteArray& secondLine)
{
    const QByteArray buyer = IdOf(secondLine);
    messaging::TQMXConnectionInfo* server = Server();
    messaging::TQMXClientConnectionInfo* accepted = server->AcceptedClients.ByNetworkId(secondLine);
    // A sender that is not a second-line name (IdOf returns it unchanged), or a name no client
    // carries, leaves everything as it is.
    if (buyer == secondLine || !accepted)
        return buyer;
    const Line line{accepted->Networkaddress, accepted->NetworkPort};
    // Cuts the buyer's first line and any others, then gives this line his id, host entry,
    // registration and home, and drops its second-line records.
    CutOtherLines(buyer, line);
    accepted->NetworkID = buyer;
    messaging::TQMXRemoteHostInfo* host = server->RemoteHosts.ByNetworkId(buyer);
    if (!host)
        host = &server->RemoteHosts.Add();
    host->RemoteHostNetworkID = buyer;
    host->RemoteHostAddress = line.Address;
    host->RemoteHostPort = line.Port;
    host->Joined = true;
    Register(buyer, line.Address);
    homes_.insert(buyer.toUpper(), line);
    secondLines_.remove(line.Key());
    idOfSecondLine_.remove(secondLine.toUpper());
    log_.Write(name_, u"%1 is %2 again"_s.arg(QString::fromLatin1(secondLine),
                                              QString::fromLatin1(buyer)));
    return buyer;
}

QByteArray TBuyerServer::IdOf(const QByteArray& sender) const
{
    // Skips upper-casing each sender when no second line exists; unknown senders pass through
    // unchanged.
    if (idOfSecondLine_.isEmpty())
        return sender;
    return idOfSecondLine_.value(sender.toUpper(), sender);
}

messaging::TQMXConnectionInfo* TBuyerServer::Server() const
{
    // The "UnicastGeneral" connection. IsOpen, Joins and Transport allow for it being null; the
    // other methods assume it exists.
    return component_.Connections().ConnectionById(protocol::kUnicastGeneralId);
}

messaging::TcpServerTransport* TBuyerServer::Transport() const
{
    const messaging::TQMXConnectionInfo* server = Server();
    // Null when the connection's transport is not a TCP server transport, in which case cutting
    // and delayed writes do nothing.
    return server ? dynamic_cast<messaging::TcpServerTransport*>(server->Transport.get()) : nullptr;
}

bool TBuyerServer::Listen(const QString& address, int port, QString& error)
{
    messaging::TQMXConnectionInfo* server = Server();
    server->ConnectionType = TQMXConnectiontype::ctTCPServer;
    server->NetworkAddress = address.toLatin1();
    // The given address serves both as the listening address and as the interface.
    server->NetworkInterface = address.toLatin1();
    server->NetworkPort = port;
    if (!component_.OpenConnection(server->ConnectionID)) {
        error = u"%1 cannot listen on %2:%3"_s.arg(QString::fromLatin1(name_), address).arg(port);
        return false;
    }
    log_.Write(name_, u"listening on %1:%2 as %3"_s.arg(address).arg(port).arg(
                          QString::fromLatin1(component_.MasterNetworkId)));
    return true;
}

void TBuyerServer::Close()
{
    if (messaging::TQMXConnectionInfo* server = Server())
        component_.CloseConnection(server->ConnectionID);
    // With joined_ cleared, OnJoined fires again on a buyer's next join.
    joined_.clear();
    homes_.clear();
    secondLines_.clear();
    idOfSecondLine_.clear();
    lineDue_.clear();
    if (delayed_)
        delayed_->Clear();
}

QByteArrayList TBuyerServer::Joined()
{
    // A buyer whose only open line is a named second line is pruned too, since that line carries
    // the name, not his id.
    joined_.removeIf([this](const QByteArray& buyer) { return !IsJoined(buyer); });
    return joined_;
}

bool TBuyerServer::IsJoined(QByteArrayView buyer) const
{
    const messaging::TQMXConnectionInfo* server = Server();
    return server && server->AcceptedClients.ByNetworkId(buyer);
}

void TBuyerServer::Drop(QByteArrayView buyer)
{
    messaging::TcpServerTransport* transport = Transport();
    if (!transport)
        return;
    QList<int> lines;
    for (const auto& accepted : Server()->AcceptedClients) {
        // Matches through IdOf, so a buyer's named second lines are cut along with his own.
        if (IdOf(accepted->NetworkID).compare(buyer, Qt::CaseInsensitive) == 0)
            lines.append(accepted->ClientConnectionID);
    }
    if (!lines.isEmpty())
        log_.Write(name_, u"line of %1 cut"_s.arg(QString::fromLatin1(buyer)));
    for (const int line : lines)
        transport->DisconnectClient(line);
}

void TBuyerServer::DropAll()
{
    messaging::TcpServerTransport* transport = Transport();
    if (!transport)
        return;
    QList<int> lines;
    for (const auto& accepted : Server()->AcceptedClients)
        lines.append(accepted->ClientConnectionID);
    // Logs even when there is no line to cut.
    log_.Write(name_, u"every line cut (%1)"_s.arg(lines.size()));
    for (const int line : lines)
        transport->DisconnectClient(line);
}

void TBuyerServer::RouteToBuyers(const QByteArray& group)
{
    // Routes the group to every kInternetBuyer over this server's connection; Server must exist
    // here.
    AddSendRoute(component_, group, kInternetBuyer, Server()->Name());
}

} // namespace farbidder::hall
