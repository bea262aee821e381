// Watching peers with check-alive messages, and handing connection information to a joiner.
#include "messaging/messagemanager.h"

namespace farbidder::messaging {

namespace {

QByteArray Field(const QList<QByteArray>& fields, int index)
{
    return index < fields.size() ? fields[index] : QByteArray();
}

} // namespace

void TQMXMessageManager::StartCheckAlive(TQMXConnectionInfo& connection)
{
    if (!connection.CheckAliveTimer) {
        connection.CheckAliveTimer = timers_();
        connection.CheckAliveTimer->OnTimeout = [this, &connection] { CheckAliveTick(connection); };
    }
    connection.CheckAliveTimer->Start(std::chrono::milliseconds(connection.CheckaliveInterval));
}

void TQMXMessageManager::CheckAliveTick(TQMXConnectionInfo& connection)
{
    for (TQMXRemoteHostInfo* host : connection.RemoteHosts.Snapshot()) {
        if (!host->Joined || host->Lost)
            continue;
        if (host->MissedCheckAlives == 3) {
            bool tryAgain = false;
            DoConnectionProblem(connection.ConnectionID, host->RemoteHostNetworkID, tryAgain);
            if (!tryAgain) {
                host->Lost = true;
                continue;
            }
        }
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
    const int interval = Field(fields, 1).toInt();
    // The body names us; the peer to watch is the one that asks.
    TQMXRemoteHostInfo* host = connection.RemoteHosts.ByNetworkId(checked);
    if (!host)
        host = connection.RemoteHosts.ByNetworkId(msg.SenderNetworkId);
    if (host && !host->Lost) {
        if (!host->Watchdog) {
            host->Watchdog = timers_();
            host->Watchdog->OnTimeout = [this, &connection, host] {
                host->Watchdog->Stop();
                bool tryAgain = false;
                DoConnectionProblem(connection.ConnectionID, host->RemoteHostNetworkID, tryAgain);
                if (!tryAgain)
                    host->Lost = true;
            };
        }
        host->Watchdog->Stop();
        if (interval > 0)
            host->Watchdog->Start(std::chrono::milliseconds(3 * interval));
    }
    SendInternal(connection, QByteArrayLiteral("_CAR"), msg.SenderNetworkId, checked);
}

void TQMXMessageManager::ReceiveCheckAliveAnswer(TQMXConnectionInfo& connection,
                                                 const TQMXMessageStruc& msg)
{
    if (TQMXRemoteHostInfo* host = connection.RemoteHosts.ByNetworkId(msg.Body)) {
        host->MissedCheckAlives = 0;
        host->Lost = false;
    }
}

void TQMXMessageManager::SendConnectionInformation(TQMXConnectionInfo& connection,
                                                   const QByteArray& peer)
{
    for (const auto& c : connections_) {
        SendInternal(connection, QByteArrayLiteral("_CPI"), peer,
                     c->Name() + delimiter_ + QByteArray::number(c->NetworkPort));
    }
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
    TQMXConnectionInfo* c = connections_.ConnectionByName(name);
    if (!c)
        return;
    c->NetworkPort = Field(fields, 1).toInt();
    const int id = c->ConnectionID;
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
        const int level = fields[1].toInt() - 1;
        const int capacityType = fields[6].toInt() - 1;
        if (level < 0 || level > 4 || capacityType < 0 || capacityType > 2)
            continue;
        TQMXCertifiedMessagingSettings& s = definition->CertifiedMessagingSettings;
        s.CertificationLevel = static_cast<TQMXCertificationLevel>(level);
        s.IsCertified = fields[2] == "1";
        s.Priority = fields[3].toInt();
        s.QueueCapacity = fields[4].toInt();
        s.QueueCapacityDelta = fields[5].toInt();
        s.QueueCapacityType = static_cast<TQMXQueueCapacityType>(capacityType);
        s.TTL = fields[7].toInt();
        if (definition->Queue)
            definition->Queue->Trim();
    }
}

} // namespace farbidder::messaging
