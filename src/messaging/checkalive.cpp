// Watching peers with check-alive messages, and handing connection information to a joiner.
#include "messaging/messagemanager.h"

#include <limits>

namespace farbidder::messaging {

namespace {

QByteArray Field(const QList<QByteArray>& fields, int index)
{
    // A missing field reads as empty, and an empty field gives 0 from toInt.
    return index < fields.size() ? fields[index] : QByteArray();
}

// The watchdog waits three intervals, in milliseconds a timer can count.
constexpr int kMaxCheckAliveInterval = std::numeric_limits<int>::max() / 3;

} // namespace

void TQMXMessageManager::StartCheckAlive(TQMXConnectionInfo& connection)
{
    // Made once per connection; every call restarts it with the current CheckaliveInterval.
    if (!connection.CheckAliveTimer) {
        connection.CheckAliveTimer = timers_();
        connection.CheckAliveTimer->OnTimeout = [this, &connection] { CheckAliveTick(connection); };
    }
    connection.CheckAliveTimer->Start(std::chrono::milliseconds(connection.CheckaliveInterval));
}

void TQMXMessageManager::CheckAliveTick(TQMXConnectionInfo& connection)
{
    // The problem handler may close the connection or drop peers, and a write may drop a line
    // that stopped reading: the walk holds its hosts and skips those that went.
    for (const auto& host : connection.RemoteHosts.Snapshot()) {
        if (host->Gone || !host->Joined || host->Lost)
            continue;
        // After three unanswered check-alives the problem handler decides: without tryAgain the
        // host is marked lost and left out from then on; with it, the check-alive below still goes
        // out.
        if (host->MissedCheckAlives == 3) {
            bool tryAgain = false;
            DoConnectionProblem(connection.ConnectionID, host->RemoteHostNetworkID, tryAgain);
            if (host->Gone)
                continue;
            if (!tryAgain) {
                host->Lost = true;
                continue;
            }
        }
        // The body names the peer and our interval; the count goes up here and an answer resets it
        // to 0.
        SendInternal(connection, QByteArrayLiteral("_CA"), host->RemoteHostNetworkID,
                     host->RemoteHostNetworkID + delimiter_ +
                         QByteArray::number(connection.CheckaliveInterval));
        ++host->MissedCheckAlives;
    }
}

void TQMXMessageManager::ReceiveCheckAlive(TQMXConnectionInfo& connection,
                                           const TQMXMessageStruc& msg)
{
    const QList<QByteArray> fields = msg.Body.split(delimiter_);
    const QByteArray checked = Field(fields, 0);
    const QByteArray intervalText = Field(fields, 1);
    bool numeric = false;
    // A body without a number gives 0, and the watchdog below is then stopped and not restarted.
    const int interval = intervalText.toInt(&numeric);
    // The body names us; the peer to watch is the one that asks.
    TQMXRemoteHostInfo* host = connection.RemoteHosts.ByNetworkId(checked);
    if (!host)
        host = connection.RemoteHosts.ByNetworkId(msg.SenderNetworkId);
    // kMaxCheckAliveInterval keeps 3 * interval within an int for the watchdog.
    if (numeric && (interval < 0 || interval > kMaxCheckAliveInterval))
        ReportOutOfRange("a check-alive interval", intervalText);
    else if (host && !host->Lost)
        Watch(connection, *host, interval);
    // Answered every time, even when the interval is refused or no host matched, with the checked
    // id that the asker looks up in its answer handler.
    SendInternal(connection, QByteArrayLiteral("_CAR"), msg.SenderNetworkId, checked);
}

void TQMXMessageManager::Watch(TQMXConnectionInfo& connection, TQMXRemoteHostInfo& host,
                               int interval)
{
    // Made once per host; the handler holds the connection id and a weak pointer, not references.
    if (!host.Watchdog) {
        host.Watchdog = timers_();
        host.Watchdog->OnTimeout = [this, id = connection.ConnectionID,
                                    peer = host.weak_from_this()] {
            // The handler may close the connection and so drop the peer with its watchdog, the
            // very timer that runs this: `watched` keeps both until the handler is done.
            const std::shared_ptr<TQMXRemoteHostInfo> watched = peer.lock();
            if (!watched || watched->Gone)
                return;
            // Stopped so it does not fire again before the next check-alive restarts it.
            watched->Watchdog->Stop();
            bool tryAgain = false;
            DoConnectionProblem(id, watched->RemoteHostNetworkID, tryAgain);
            if (!tryAgain)
                watched->Lost = true;
        };
    }
    // Each check-alive restarts the watchdog, so it fires only when three intervals pass without
    // one: 3000 ms for an interval of 1000.
    host.Watchdog->Stop();
    if (interval > 0)
        host.Watchdog->Start(std::chrono::milliseconds(3 * interval));
}

void TQMXMessageManager::ReceiveCheckAliveAnswer(TQMXConnectionInfo& connection,
                                                 const TQMXMessageStruc& msg)
{
    if (TQMXRemoteHostInfo* host = connection.RemoteHosts.ByNetworkId(msg.Body)) {
        // An answer clears both the missed count and a lost mark.
        host->MissedCheckAlives = 0;
        host->Lost = false;
    }
}

void TQMXMessageManager::SendConnectionInformation(TQMXConnectionInfo& connection,
                                                   const QByteArray& peer)
{
    // One _CPI per connection, carrying its name and network port.
    for (const auto& c : connections_) {
        SendInternal(connection, QByteArrayLiteral("_CPI"), peer,
                     c->Name() + delimiter_ + QByteArray::number(c->NetworkPort));
    }
    // Eight fields per definition, each closed by the escape byte, in the order
    // ReceiveMessageSettings reads them, with the two enumerations sent counted from 1 and each
    // line ended by CRLF.
    const char f = wire::DelimiterEscape;
    QByteArray lines;
    for (const auto& group : *groups_) {
        for (const auto& message : group->Messages) {
            const TQMXCertifiedMessagingSettings& s = message->CertifiedMessagingSettings;
            lines += message->Trigger + f;
            lines += QByteArray::number(static_cast<int>(s.CertificationLevel) + 1) + f;
            lines += QByteArray(s.IsCertified ? "1" : "0") + f;
            lines += QByteArray::number(s.Priority) + f;
            lines += QByteArray::number(s.QueueCapacity) + f;
            lines += QByteArray::number(s.QueueCapacityDelta) + f;
            lines += QByteArray::number(static_cast<int>(s.QueueCapacityType) + 1) + f;
            lines += QByteArray::number(s.TTL) + f;
            lines += "\r\n";
        }
    }
    SendInternal(connection, QByteArrayLiteral("_CMI"), peer, lines);
}

void TQMXMessageManager::ReceiveConnectionPort(const TQMXMessageStruc& msg)
{
    const QList<QByteArray> fields = msg.Body.split(delimiter_);
    const QByteArray name = Field(fields, 0);
    // A name with no connection here is ignored.
    TQMXConnectionInfo* c = connections_.ConnectionByName(name);
    if (!c)
        return;
    c->NetworkPort = Field(fields, 1).toInt();
    const int id = c->ConnectionID;
    // The walk runs over a copy of the application types; every type that activates the name calls
    // OpenConnection once.
    QList<QByteArray> types;
    for (const TQMXNetworkInfo& entry : networkInfo_)
        types.append(entry.Applicationtype);
    for (const QByteArray& type : types) {
        const TQMXapptypeInfo* t = applicationTypes_.ByName(type);
        if (t && t->Activates(name))
            OpenConnection(id);
    }
}

void TQMXMessageManager::ReceiveMessageSettings(const TQMXMessageStruc& msg)
{
    // The sender counts the two enumerations from 1; we take them back to ours, so the settings
    // arrive as they were sent.
    for (const QByteArray& line : msg.Body.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(wire::DelimiterEscape);
        if (fields.size() < 8)
            continue;
        TQMXMessagesCollectionItem* definition = FindMessageInGroups(fields[0]);
        if (!definition)
            continue;
        // Both enumerations are checked before anything is computed with them.
        bool levelRead = false;
        bool typeRead = false;
        const int level = fields[1].toInt(&levelRead);
        const int capacityType = fields[6].toInt(&typeRead);
        // Level 3 becomes enumerator index 2; a level outside 1..5 or a capacity type outside 1..3
        // is reported and leaves the settings unchanged.
        if (!levelRead || level < 1 || level > 5 || !typeRead || capacityType < 1 ||
            capacityType > 3) {
            ReportOutOfRange("the message settings of " + fields[0], fields[1] + '/' + fields[6]);
            continue;
        }
        TQMXCertifiedMessagingSettings& s = definition->CertifiedMessagingSettings;
        s.CertificationLevel = static_cast<TQMXCertificationLevel>(level - 1);
        // Only "1" counts as certified; the numbers below read as 0 when they are not numeric.
        s.IsCertified = fields[2] == "1";
        s.Priority = fields[3].toInt();
        s.QueueCapacity = fields[4].toInt();
        s.QueueCapacityDelta = fields[5].toInt();
        s.QueueCapacityType = static_cast<TQMXQueueCapacityType>(capacityType - 1);
        s.TTL = fields[7].toInt();
        // A lowered capacity takes effect at once on the messages already waiting.
        if (definition->Queue)
            definition->Queue->Trim();
    }
}

} // namespace farbidder::messaging
