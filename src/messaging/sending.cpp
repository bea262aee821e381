// Send: numbering a new message, and writing it on each kind of connection.
#include "messaging/bodycodec.h"
#include "messaging/errortext.h"
#include "messaging/messagemanager.h"
#include "messaging/multicastpacer.h"
#include "messaging/transports.h"

namespace farbidder::messaging {

namespace {

// Destination id that addresses every peer; compared case-sensitively, it picks the walk over
// joined hosts in WriteUdpUnicast and the sender's own group in WriteMulticast.
const QByteArray kAll = QByteArrayLiteral("ALL");

// Bytes a log line can show as they are; everything else as "#" and its decimal value.
QByteArray Printable(QByteArrayView bytes)
{
    // Only the blank and the range '0'..'z' pass, so ':', ';' and '_' stay but '!' through '/' do
    // not: "A-B" becomes "A#45B", and byte 0xE9 becomes "#233" because the cast to uchar keeps
    // high bytes positive.
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == ' ' || (c >= '0' && c <= 'z'))
            out += c;
        else
            out += '#' + QByteArray::number(static_cast<uchar>(c));
    }
    return out;
}

// Only the two TCP writers add the line end; multicast, UDP and serial frames go out without it.
QByteArray WithCr(QByteArray frame)
{
    frame += wire::CR;
    return frame;
}

} // namespace

// ';', ',' and ' ' may be mixed, and the empty tokens left by doubled separators never match: "A1;
// b2,C3" excludes "B2", and an empty list excludes nobody.
bool IsExcluded(const QByteArray& excluded, const QByteArray& networkId)
{
    for (const QByteArray& id : excluded.split(';')) {
        for (const QByteArray& part : id.split(',')) {
            for (const QByteArray& token : part.split(' ')) {
                if (!token.isEmpty() && token.compare(networkId, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

void TQMXMessageManager::Send(int ConnectionId, const QByteArray& SenderNetworkId,
                              TQMXMessageStruc& Msg)
{
    TQMXConnectionInfo* c = connections_.ConnectionById(ConnectionId);
    if (!c) {
        // Built before the failure helper, so the body here is masked but not passed through
        // Printable.
        ReportError("ERROR : Connection = nil Module : QMXMessageManager!  //  Procedure : "
                    "TQMXMessageManager.Send(MemberId,ConnectionId,ClientConnectionId,Msg) , "
                    "msg = " +
                    Msg.Trigger + delimiter_ + BodyShown(Msg));
        return;
    }
    const auto failure = [&](const QByteArray& what) {
        return "ERROR : " + what +
               " Module : QMXMessageManager!  //  Procedure : TQMXMessageManager.Send(" +
               QByteArray::number(ConnectionId) + "," + Msg.Trigger + ";" +
               Printable(BodyShown(Msg)) + ")";
    };
    // Checked before any field of Msg changes, so a rejected message stays as the caller passed
    // it.
    if (Msg.Trigger.isEmpty()) {
        ReportError(failure(QByteArrayLiteral("message without trigger")));
        return;
    }
    if (Msg.DestinationNetworkId.isEmpty())
        Msg.DestinationNetworkId = c->HostNetworkId;
    Msg.PeerPort = c->NetworkPort;
    TQMXConnectionInfo* w = c;
    // Via the gateway, the bytes go out on the gateway's connection; -1 means none is configured,
    // and OnConnectionError then gets the peer connection's id, otherwise the gateway id that did
    // not resolve. PeerAddress carries the peer's address, while Msg.ConnectionId is set only on
    // the direct path.
    if (c->ViaGateway) {
        // The peer is reached through the gateway: the message goes out on its connection.
        const int gatewayId = GatewaySettings.Gatewayconnectionid;
        w = gatewayId == -1 ? nullptr : connections_.ConnectionById(gatewayId);
        if (!w) {
            if (OnConnectionError)
                OnConnectionError(gatewayId == -1 ? c->ConnectionID : gatewayId);
            return;
        }
        Msg.PeerAddress = c->NetworkAddress;
    } else {
        Msg.ConnectionId = ConnectionId;
    }
    TQMXConnectionInfo& writer = *w;

    // A message whose sender id is already set is not new: it keeps its numbering, flags and
    // remote connection id.
    const bool isNew = Msg.SenderNetworkId.isEmpty();
    if (isNew) {
        Msg.RemoteConnectionId = c->ViaGateway ? c->RemoteConnectionId : writer.ConnectionID;
        // Bit 0 for compression, bit 1 for encryption: both on gives 3.
        Msg.Flags = static_cast<quint8>((UseCompression ? 1 : 0) | (UseEncryption ? 2 : 0));
        Msg.SenderNetworkId = SenderNetworkId;
        // A destination seen for the first time gets a remote host entry on the writing
        // connection, so its serial counter exists before a number is taken.
        TQMXRemoteHostInfo* host = writer.RemoteHosts.ByNetworkId(Msg.DestinationNetworkId);
        if (!host) {
            host = &writer.RemoteHosts.Add();
            host->RemoteHostNetworkID = Msg.DestinationNetworkId;
        }
        // Internal triggers keep the serial they came with; a multicast connection numbers from
        // one counter for the whole connection, the others per destination host.
        if (!IsInternalTrigger(Msg.Trigger))
            Msg.SerialNumber = writer.ConnectionType == TQMXConnectiontype::ctMultiCast
                                   ? writer.NextMulticastSerial()
                                   : host->GetNextGlobalSerialnumber();
        Msg.Priority = 0;
        Msg.MessageSerial = 0;
    }

    // A std::exception from a writer is reported with the failure text and not passed on; a
    // connection type the switch does not list writes nothing.
    try {
        switch (writer.ConnectionType) {
        case TQMXConnectiontype::ctMultiCast:
            WriteMulticast(writer, Msg, isNew);
            break;
        case TQMXConnectiontype::ctTCPServer:
            WriteTcpServer(writer, Msg);
            break;
        case TQMXConnectiontype::ctTCPClient:
            WriteTcpClient(writer, Msg);
            break;
        case TQMXConnectiontype::ctUDPUnicast:
            WriteUdpUnicast(writer, Msg, isNew);
            break;
        case TQMXConnectiontype::ctSerial:
            WriteSerial(writer, Msg);
            break;
        }
    } catch (const std::exception& e) {
        ReportError(failure(QByteArray(e.what())));
    }
}

// A trigger with no definition, or with no secret parts, shows its body unchanged.
QByteArray TQMXMessageManager::BodyShown(const TQMXMessageStruc& msg) const
{
    const TQMXMessagesCollectionItem* definition = FindMessageInGroups(msg.Trigger);
    return definition && HasSecretParts(*definition) ? BodyForLog(*definition, msg.Body, delimiter_)
                                                     : msg.Body;
}

// *logged gets the frame before OnBeforeDataOut, which may change only the returned copy; logs and
// gateway relays therefore see the unhooked frame. logged must not be null.
QByteArray TQMXMessageManager::OutgoingFrame(const TQMXConnectionInfo& w, TQMXMessageStruc& msg,
                                             QByteArray* logged)
{
    *logged = BuildFrame(msg);
    QByteArray out = *logged;
    if (OnBeforeDataOut)
        OnBeforeDataOut(w.ConnectionID, msg, out);
    return out;
}

void TQMXMessageManager::LogSent(const TQMXMessageStruc& msg, const QByteArray& frame, bool rawOnly,
                                 const QByteArray& rawAddress)
{
    if (!OnRawdataLog && !OnProcesseddataLog && !UseUserLevelLogEvent)
        return;
    const TQMXMessagesCollectionItem* definition = FindMessageInGroups(msg.Trigger);
    // A password goes out as it is, but no log shows it.
    TQMXMessageStruc shown = msg;
    const bool hide = definition && HasSecretParts(*definition);
    if (hide)
        shown.Body = BodyShown(msg);
    // The raw log shows rawAddress when given, else the destination id; with hidden parts it gets
    // a frame rebuilt from the masked copy instead of the frame sent.
    if (OnRawdataLog)
        OnRawdataLog(TQMXDataDirection::Sent,
                     rawAddress.isEmpty() ? msg.DestinationNetworkId : rawAddress, msg.PeerPort,
                     hide ? BuildFrame(shown) : frame);
    // WriteUdpUnicast asks for raw only when the message is not new.
    if (rawOnly)
        return;
    if (OnProcesseddataLog)
        OnProcesseddataLog(TQMXDataDirection::Sent, msg.DestinationNetworkId, msg.PeerPort,
                           msg.Trigger + delimiter_ + shown.Body);
    // The user-level log needs a definition with its own handler and a non-empty template.
    if (UseUserLevelLogEvent && definition && definition->OnUserLevelLog &&
        !definition->UserLevelLogMessage().isEmpty())
        definition->OnUserLevelLog(msg.DestinationNetworkId, TQMXDataDirection::Sent,
                                   FillUserLevelTemplate(*definition));
}

void TQMXMessageManager::WriteMulticast(TQMXConnectionInfo& w, TQMXMessageStruc& msg, bool isNew)
{
    QByteArray group;
    // For "ALL" the sender's own application entry gives the group, otherwise the destination's;
    // outside psMarvo a found destination is then rewritten to "ALL", so the frame carries that
    // addressee.
    if (TQMXNetworkInfo* senderEntry = networkInfo_.ByNetworkid(msg.SenderNetworkId)) {
        const bool toAll = msg.DestinationNetworkId == kAll;
        if (const TQMXApplicationDataInfo* app = senderEntry->ApplicationByNetworkId(
                toAll ? msg.SenderNetworkId : msg.DestinationNetworkId)) {
            group = app->MultiCastAddress;
            if (!toAll && Protocolstructure != TQMXProtocolstructure::psMarvo)
                msg.DestinationNetworkId = kAll;
        }
    }
    // Set even when empty; an empty group ends the send with nothing queued, relayed or logged.
    msg.PeerAddress = group;
    // Without a group there is nowhere to send to.
    if (group.isEmpty())
        return;
    QByteArray logged;
    const QByteArray out = OutgoingFrame(w, msg, &logged);
    // The pacer sends later, so the task holds the connection id and frame by value and looks the
    // connection up again, skipping it if gone or unbound. Queueing, relaying and logging below
    // happen now, not when the datagram leaves.
    pacer_->Submit([this, id = w.ConnectionID, out, group] {
        const TQMXConnectionInfo* c = connections_.ConnectionById(id);
        auto* transport = c ? dynamic_cast<MulticastTransport*>(c->Transport.get()) : nullptr;
        if (transport && transport->IsActive())
            transport->SendDatagram(out, group);
    });
    QueueAfterSend(w, msg, isNew);
    if (GatewaySettings.IsGateway)
        RelayToClients(msg, logged);
    LogSent(msg, logged, false, {});
}

void TQMXMessageManager::WriteTcpServer(TQMXConnectionInfo& w, TQMXMessageStruc& msg)
{
    auto* transport = dynamic_cast<TcpServerTransport*>(w.Transport.get());
    if (!transport)
        return;
    // PeerAddress carries this server's own address, not the peer's.
    msg.PeerAddress = transport->LocalAddress();
    const TQMXRemoteHostInfo* host = w.RemoteHosts.ByNetworkId(msg.DestinationNetworkId);
    if (!host)
        return;
    // A peer that joined again on a new line is answered on that line: the remote host follows
    // the latest join, while the older line still carries the same id.
    const TQMXClientConnectionInfo* client =
        w.AcceptedClients.ByAddressAndPort(host->RemoteHostAddress, host->RemoteHostPort);
    if (!client || client->NetworkID.compare(msg.DestinationNetworkId, Qt::CaseInsensitive) != 0)
        client = w.AcceptedClients.ByNetworkId(msg.DestinationNetworkId);
    if (!client)
        client = w.AcceptedClients.ByNetworkId(host->RemoteHostAddress + '_' +
                                               QByteArray::number(host->RemoteHostPort));
    if (!client)
        client = w.AcceptedClients.FirstWithAddress(host->RemoteHostAddress);
    if (!client)
        return;
    QByteArray logged;
    const QByteArray out = OutgoingFrame(w, msg, &logged);
    // The socket keeps what the peer has not taken yet, so a frame is never cut short.
    if (!transport->Write(client->ClientConnectionID, WithCr(out)))
        ReportError("ERROR : write failed sending " +
                    Printable(msg.Trigger + ';' + BodyShown(msg)) + ")");
    // A failed write is reported and still logged; this writer does not call QueueAfterSend.
    LogSent(msg, logged, false, {});
}

void TQMXMessageManager::WriteTcpClient(TQMXConnectionInfo& w, TQMXMessageStruc& msg)
{
    auto* transport = dynamic_cast<TcpClientTransport*>(w.Transport.get());
    if (!transport)
        return;
    // An idle client with a known address connects to the connection's current address, taking
    // over any change to it.
    if (!transport->IsConnected() && !transport->IsConnecting() && !w.NetworkAddress.isEmpty()) {
        transport->RemoteAddress = w.NetworkAddress;
        transport->StartConnect(w.NetworkInterface);
    }
    msg.PeerAddress = transport->LocalAddress();
    // Held messages are cleared if the connect fails or the transport disconnects.
    if (transport->IsConnecting()) {
        // Leaves once connected, after the join, as if the connect had been waited for.
        if (!transport->Hold(msg))
            ReportError("ERROR : connect to " + w.Name() + " under way, too many messages wait: " +
                        Printable(msg.Trigger + ';' + BodyShown(msg)) + " dropped");
        return;
    }
    // Neither connected nor connecting, as with no address configured: dropped without a report.
    if (!transport->IsConnected())
        return;
    QByteArray logged;
    const QByteArray out = OutgoingFrame(w, msg, &logged);
    // The message is logged whether or not the write succeeded.
    if (!transport->Write(WithCr(out)))
        ReportError("ERROR : " + transport->Socket().errorString().toLatin1() + " sending " +
                    Printable(msg.Trigger + ';' + BodyShown(msg)) + ")");
    LogSent(msg, logged, false, {});
}

void TQMXMessageManager::WriteUdpUnicast(TQMXConnectionInfo& w, TQMXMessageStruc& msg, bool isNew)
{
    auto* transport = dynamic_cast<UdpUnicastTransport*>(w.Transport.get());
    // Unlike the other writers, a closed connection throws here.
    if (!transport || !transport->IsActive())
        throw EmcmanagerEXception("connection " + w.Name().toStdString() + " is not open");
    if (msg.PeerAddress.isEmpty())
        msg.PeerAddress = localAddress_;
    // Resends go out with the numbering they already carry.
    if (isNew)
        NumberCertified(msg);
    // Each address gets its own frame, so OnBeforeDataOut runs once per address; a failed datagram
    // is neither queued nor logged. A new message is logged under its destination id, a resent one
    // raw-only under the address it went to.
    const auto writeTo = [&](const QByteArray& address) {
        QByteArray logged;
        const QByteArray out = OutgoingFrame(w, msg, &logged);
        if (!transport->SendDatagram(out, address, w.NetworkPort))
            return;
        QueueAfterSend(w, msg, isNew);
        LogSent(msg, logged, !isNew, isNew ? QByteArray() : address);
    };

    TQMXNetworkInfo* senderEntry = networkInfo_.ByNetworkid(msg.SenderNetworkId);
    if (msg.DestinationNetworkId != kAll) {
        // A peer at a location behind a gateway is reached through the location's first id.
        QByteArray addressee = msg.DestinationNetworkId;
        // Only the first location covering the addressee counts; with none the addressee stays as
        // given.
        for (const TQMXLocationInfo& location : Locations) {
            if (location.Covers(addressee)) {
                addressee = location.FirstNetworkid;
                break;
            }
        }
        const TQMXApplicationDataInfo* app =
            senderEntry ? senderEntry->ApplicationByNetworkId(addressee) : nullptr;
        // An addressee we do not know is dropped without a word.
        if (app && !app->IpAddress.isEmpty())
            writeTo(app->IpAddress);
        return;
    }
    // "ALL" goes to the hosts joined through the sender's own client connection; without one
    // nothing is sent.
    const TQMXClientConnectionInfo* client = w.ClientConnections.ByNetworkId(msg.SenderNetworkId);
    if (!client)
        return;
    // The hooks of each write may close the connection: the walk holds its hosts.
    for (const auto& host : client->JoinedRemoteHosts.Snapshot()) {
        // ExcludedNetworkIds "B2;C3" leaves out hosts B2 and C3.
        if (!host->Gone && !IsExcluded(msg.ExcludedNetworkIds, host->RemoteHostNetworkID))
            writeTo(host->RemoteHostAddress);
    }
}

void TQMXMessageManager::WriteSerial(TQMXConnectionInfo& w, TQMXMessageStruc& msg)
{
    auto* transport = dynamic_cast<SerialTransport*>(w.Transport.get());
    if (!transport || !transport->IsOpen())
        return;
    // Logs show "SERIAL" as the address and the com port as the port.
    msg.PeerAddress = QByteArrayLiteral("SERIAL");
    msg.PeerPort = w.Comport;
    QByteArray logged;
    const QByteArray out = OutgoingFrame(w, msg, &logged);
    // Logged only when the whole frame was written; a failure is not reported.
    if (transport->Write(out))
        LogSent(msg, logged, false, {});
}

} // namespace farbidder::messaging
