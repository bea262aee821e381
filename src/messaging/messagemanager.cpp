/*
 * The receive side of the messaging manager, plus its lookups and encoding. Bytes from multicast,
 * UDP, TCP client, TCP server and serial inputs are cut into frames. Each frame is decoded with
 * the connection's format, and internal triggers go to the internal protocol. Other messages pass
 * acknowledgement, gateway relay and the delivery check, then reach the connection, group and
 * definition hooks in that order. Encoding and frame building use the definition's parts and the
 * connection's control characters. Failures become error text sent through OnErrorlog, and the
 * per-frame catch keeps one bad message from losing the rest of the input.
 */
#include "messaging/messagemanager.h"

#include "messaging/bodycodec.h"
#include "messaging/errortext.h"
#include "messaging/multicastpacer.h"
#include "support/reentrancyguard.h"

namespace farbidder::messaging {

namespace {

constexpr char kManagerModule[] = "QMXMessageManager!  //  Procedure : TQMXMessageManager.";

// Appends the procedure to the module prefix, so a reported error names the method that caught it,
// such as "MessageGroupByName".
QByteArray ManagerError(const std::exception& e, const char* procedure)
{
    return ErrorText(QByteArray(e.what()), (QByteArray(kManagerModule) + procedure).constData());
}

} // namespace

// Both error sinks forward to ReportError, so decode and connection errors all end up in
// OnErrorlog. Timing starts on Qt timers and the system steady clock until SetTiming replaces
// them.
TQMXMessageManager::TQMXMessageManager()
    : groups_(std::make_unique<TQMXMessageGroupCollection>()),
      frameErrorSink_([this](const QByteArray& text) { ReportError(text); }), networkInfo_(*this),
      connections_([this](const QByteArray& text) { ReportError(text); })
{
    SetTiming(support::QtTimerFactory(), support::SystemSteadyClock());
}

TQMXMessageManager::~TQMXMessageManager()
{
    try {
        StopScanning();
    } catch (...) {
        // A hook that fails while we go away must not take the program with it.
    }
}

void TQMXMessageManager::SetTiming(support::TimerFactory timers, support::SteadyClock clock)
{
    timers_ = std::move(timers);
    clock_ = std::move(clock);
    // The pacer is made anew from the new timers and clock and replaces any earlier one.
    pacer_ = std::make_unique<MulticastPacer>(timers_, clock_);
}

void TQMXMessageManager::SetMessageGroups(std::unique_ptr<TQMXMessageGroupCollection> groups)
{
    // A null argument becomes an empty collection, so groups_ is never left null for the lookups
    // that dereference it.
    groups_ = groups ? std::move(groups) : std::make_unique<TQMXMessageGroupCollection>();
}

TQMXMessageGroupInfo& TQMXMessageManager::AddMessageGroup(QByteArray name)
{
    // The group takes delimiter_ as it is now; a later SetMessageDelimiter updates it along with
    // the rest.
    return groups_->Add(std::move(name), delimiter_);
}

void TQMXMessageManager::SetMessageDelimiter(char delimiter)
{
    delimiter_ = delimiter;
    // Groups that came in through SetMessageGroups keep their own delimiter until this runs.
    for (const auto& group : *groups_)
        group->Messages.MessageDelimiter = delimiter;
}

TQMXMessageGroupInfo* TQMXMessageManager::MessageGroupByName(QByteArrayView name)
{
    try {
        // A throwing lookup is reported and turned into null, so callers only need a null check.
        return groups_->ByName(name);
    } catch (const std::exception& e) {
        ReportError(ManagerError(e, "MessageGroupByName"));
        return nullptr;
    }
}

TQMXMessagesCollectionItem*
TQMXMessageManager::FindMessageByTrigger(const TQMXMessageGroupInfo* group, QByteArrayView trigger)
{
    // A null group gives null, so the result of FindGroupOfTrigger can be passed straight in, as
    // FindMessageInGroups does.
    return group ? group->Messages.FindByTrigger(trigger) : nullptr;
}

TQMXMessagesCollectionItem* TQMXMessageManager::FindMessageInGroups(QByteArrayView trigger) const
{
    return FindMessageByTrigger(FindGroupOfTrigger(trigger), trigger);
}

TQMXMessageGroupInfo* TQMXMessageManager::FindGroupOfTrigger(QByteArrayView trigger) const
{
    return groups_->GroupOfTrigger(trigger);
}

TQMXMessagePartsCollectionitem*
TQMXMessageManager::FindPart(const TQMXMessagesCollectionItem& message, QByteArrayView name)
{
    return message.messageparts.FindPart(name);
}

TQMXMessagePartsCollectionitem&
TQMXMessageManager::PartByName(const TQMXMessagesCollectionItem& message, QByteArrayView name)
{
    return message.messageparts.PartByName(name);
}

void TQMXMessageManager::EncodeMessage(const TQMXMessageGroupInfo* group, QByteArrayView trigger,
                                       TQMXMessageStruc& Msg)
{
    // Cleared first, so an unknown trigger or a failed encode leaves an empty body.
    Msg.Body.clear();
    try {
        const TQMXMessagesCollectionItem* message = FindMessageByTrigger(group, trigger);
        if (!message)
            return;
        Msg.Trigger = message->Trigger;
        // Uses the delimiter of the message's own collection, which can differ from delimiter_ for
        // groups installed through SetMessageGroups.
        Msg.Body = EncodeBody(message->messageparts, message->Collection().MessageDelimiter);
    } catch (const std::exception& e) {
        ReportError(ManagerError(e, "EncodeMessage"));
    }
}

FrameFormat TQMXMessageManager::Format() const
{
    return {Protocolstructure, delimiter_, UseCompression, UseEncryption};
}

FrameFormat TQMXMessageManager::FormatFor(const TQMXConnectionInfo* connection) const
{
    // A null connection keeps the manager's own format unchanged.
    FrameFormat format = Format();
    // Serial lines carry the tagged layout whatever the manager's own layout.
    if (connection && connection->ConnectionType == TQMXConnectiontype::ctSerial)
        format.Layout = TQMXProtocolstructure::psKDZNormal;
    return format;
}

QByteArray TQMXMessageManager::BuildFrame(const TQMXMessageStruc& Msg) const
{
    const TQMXConnectionInfo* connection = connections_.ConnectionById(Msg.ConnectionId);
    // Only a UDP unicast frame carries the assigned client id; other kinds pass -1. An unknown
    // connection id gets default control characters and the manager's format.
    const bool udpUnicast =
        connection && connection->ConnectionType == TQMXConnectiontype::ctUDPUnicast;
    return messaging::BuildFrame(FormatFor(connection),
                                 connection ? connection->ControlChars : TQMXControlChars{}, Msg,
                                 udpUnicast ? connection->AssignedClientId : -1);
}

void TQMXMessageManager::DecodeFrame(TQMXConnectionInfo& connection, QByteArrayView frame,
                                     const QByteArray& sourceAddress, int sourcePort,
                                     TQMXMessageStruc& Msg)
{
    // The second field says whether a UDP unicast connection exists on this connection's port.
    const FrameSource source{
        connection.ControlChars,
        connections_.ConnectionByPortandType(connection.NetworkPort,
                                             TQMXConnectiontype::ctUDPUnicast) != nullptr,
        sourceAddress, sourcePort};
    int clientNumber = -1;
    Msg.ConnectionId = connection.ConnectionID;
    const FrameFormat format = FormatFor(&connection);
    // On a failed decode the trigger is cleared, so ProcessFrame treats the frame as carrying no
    // message. Decode errors reach ReportError through frameErrorSink_.
    if (!messaging::DecodeFrame(format, source, frame, Msg, &clientNumber, frameErrorSink_)) {
        Msg.Trigger.clear();
        return;
    }
    if (format.Layout == TQMXProtocolstructure::psMarvo) {
        // The plain layout carries no network ids: we are the addressee, and the sender is
        // recognised by its address.
        Msg.DestinationNetworkId = MasterNetworkId;
        // A joining peer names itself in the body, read when its join is taken.
        if (Msg.Trigger != "_UCI")
            Msg.SenderNetworkId = SenderOf(connection, sourceAddress, sourcePort);
    }
    // The internal protocol consumes the message, and clearing the trigger stops ProcessFrame from
    // delivering it as well.
    if (IsInternalTrigger(Msg.Trigger)) {
        ProcessInternalProtocol(connection, Msg);
        Msg.Trigger.clear();
    }
}

void TQMXMessageManager::ProcessFrame(TQMXConnectionInfo& connection, QByteArrayView frame,
                                      const QByteArray& sourceAddress, int sourcePort)
{
    const support::TNetworkDispatch dispatch;
    // The raw log sees the frame before any decode result is used, with secret values hidden by
    // ReceivedFrameForLog.
    if (OnRawdataLog)
        OnRawdataLog(TQMXDataDirection::Received, sourceAddress, sourcePort,
                     ReceivedFrameForLog(connection, frame));

    TQMXMessageStruc msg;
    DecodeFrame(connection, frame, sourceAddress, sourcePort, msg);
    if (msg.Trigger.isEmpty())
        return;
    // Looked up once for the acknowledgement and the duplicate check; the delivery below looks
    // again, as the connection's handler may have changed the catalogue meanwhile.
    const TQMXMessagesCollectionItem* definition = FindMessageInGroups(msg.Trigger);
    // Acknowledgement and gateway relay run before AcceptForDelivery, so a frame refused for
    // delivery is still acknowledged and relayed.
    AcknowledgeIfAsked(connection, msg, definition);
    if (GatewaySettings.IsGateway)
        RelayAsGateway(connection, msg, frame.toByteArray(), sourceAddress);
    if (!AcceptForDelivery(connection, msg, definition))
        return;

    // The whole text is only for the hooks that read it; a receiver usually assigns none of them.
    QByteArray text;
    // Builds the text at most once. For example, trigger "ABC", delimiter ';' and body "1;2" give
    // "ABC;1;2". The trigger is non-empty here, so the built text is never empty and is never
    // rebuilt.
    const auto wholeText = [&]() -> const QByteArray& {
        if (text.isEmpty())
            text = msg.Trigger + delimiter_ + msg.Body;
        return text;
    };
    const auto port = static_cast<quint16>(sourcePort);
    bool handled = false;
    // The connection's hook runs first; setting handled skips the group hooks, the logs and
    // delivery to the definition.
    if (connection.OnDataIn) {
        connection.OnDataIn(connection.ConnectionID, msg.SenderNetworkId, msg.DestinationNetworkId,
                            wholeText(), sourceAddress, port, handled);
        if (handled)
            return;
    }
    // A trigger in no group is dropped with no processed log and no delivery.
    TQMXMessageGroupInfo* group = FindGroupOfTrigger(msg.Trigger);
    if (!group)
        return;
    if (OnProcesseddataLog || group->OnLog) {
        const TQMXMessagesCollectionItem* logged = group->Messages.FindByTrigger(msg.Trigger);
        // A definition with secret parts logs its body through BodyForLog; any other message logs
        // the same whole text the hooks get.
        const QByteArray logText =
            logged && HasSecretParts(*logged)
                ? msg.Trigger + delimiter_ + BodyForLog(*logged, msg.Body, delimiter_)
                : wholeText();
        if (OnProcesseddataLog)
            OnProcesseddataLog(TQMXDataDirection::Received, sourceAddress, sourcePort, logText);
        if (group->OnLog)
            group->OnLog(TQMXDataDirection::Received,
                         msg.SenderNetworkId + " (" + sourceAddress + ")", sourcePort, logText);
    }
    if (group->OnDataIn) {
        group->OnDataIn(connection.ConnectionID, msg.SenderNetworkId, msg.DestinationNetworkId,
                        wholeText(), sourceAddress, port, handled);
        if (handled)
            return;
    }
    // Delivery looks the definition up again, since a hook above may have changed the catalogue.
    DeliverToDefinition(*group, msg, sourceAddress, sourcePort);
}

QByteArray TQMXMessageManager::ReceivedFrameForLog(const TQMXConnectionInfo& connection,
                                                   QByteArrayView frame) const
{
    // Only a message with a secret part is shown other than it came; finding out costs a
    // decode of its own, paid only while the raw log is on.
    const FrameFormat format = FormatFor(&connection);
    // Address and port stay empty because this decode only feeds the log.
    const FrameSource source{
        connection.ControlChars,
        connections_.ConnectionByPortandType(connection.NetworkPort,
                                             TQMXConnectiontype::ctUDPUnicast) != nullptr,
        {},
        0};
    TQMXMessageStruc msg;
    int clientNumber = -1;
    try {
        const TQMXMessagesCollectionItem* definition = nullptr;
        // No error sink is passed, so a frame that fails here is not reported a second time; the
        // real decode in DecodeFrame reports it.
        if (messaging::DecodeFrame(format, source, frame, msg, &clientNumber, {}) &&
            (definition = FindMessageInGroups(msg.Trigger)) && HasSecretParts(*definition)) {
            msg.Body = BodyForLog(*definition, msg.Body, delimiter_);
            // Rebuilt with the same format and the decoded client number, so the logged frame
            // keeps the received layout with only the secret values changed.
            return messaging::BuildFrame(format, connection.ControlChars, msg, clientNumber);
        }
    } catch (const std::exception&) {
        // Not a frame we can read: it is logged as it came, like any other.
    }
    return frame.toByteArray();
}

void TQMXMessageManager::DeliverToDefinition(TQMXMessageGroupInfo& group,
                                             const TQMXMessageStruc& msg,
                                             const QByteArray& sourceAddress, int sourcePort)
{
    // A trigger the group has no definition for is dropped silently.
    TQMXMessagesCollectionItem* message = group.Messages.FindByTrigger(msg.Trigger);
    if (!message)
        return;
    // Values are decoded into the definition's shared parts, so Ontrigger reads them there and
    // they stay until the next message with that trigger.
    DecodeBodyInto(message->messageparts, msg.Body, delimiter_);
    // The user-level log needs the flag, the hook and a non-empty template all at once.
    if (UseUserLevelLogEvent && message->OnUserLevelLog &&
        !message->UserLevelLogMessage().isEmpty())
        message->OnUserLevelLog(sourceAddress, TQMXDataDirection::Received,
                                FillUserLevelTemplate(*message));
    if (message->Ontrigger)
        message->Ontrigger(msg.ConnectionId, msg.SenderNetworkId, msg.DestinationNetworkId,
                           message->messageparts, message->Trigger, sourceAddress, sourcePort);
}

void TQMXMessageManager::CutAndDispatch(TQMXConnectionInfo& connection, const CutFrames& cut,
                                        const QByteArray& sourceAddress, int sourcePort,
                                        const char* handler)
{
    // A failure while handling one message loses that message only, never the rest of the input.
    for (const QByteArrayView frame : cut.frames) {
        try {
            ProcessFrame(connection, frame, sourceAddress, sourcePort);
        } catch (const std::exception& e) {
            // The error carries the source address, and the loop goes on with the next frame.
            ReportError(ErrorText(e, handler), sourceAddress);
        }
    }
}

void TQMXMessageManager::DatagramIn(TQMXConnectionInfo& connection, QByteArray datagram,
                                    const QByteArray& sourceAddress, int sourcePort,
                                    const char* handler)
{
    // The raw-data hook gets the whole datagram before it is cut into frames.
    if (onrawdatain)
        onrawdatain(datagram);
    // Cut by the manager-wide Protocolstructure, not by FormatFor. A datagram carries no
    // unfinished input over to the next one.
    CutAndDispatch(connection, CutDatagram(datagram, Protocolstructure), sourceAddress, sourcePort,
                   handler);
}

void TQMXMessageManager::MulticastDataIn(TQMXConnectionInfo& connection, QByteArray datagram,
                                         const QByteArray& sourceAddress, int sourcePort)
{
    DatagramIn(connection, std::move(datagram), sourceAddress, sourcePort,
               "QMXMessageManager!  //  Procedure : TQMXConnectionInfo.MulticastDataIn");
}

void TQMXMessageManager::UDPDataIn(TQMXConnectionInfo& connection, QByteArray datagram,
                                   const QByteArray& sourceAddress, int sourcePort)
{
    DatagramIn(connection, std::move(datagram), sourceAddress, sourcePort,
               "QMXMessageManager!  //  Procedure : TQMXConnectionInfo.UDPDataIn");
}

void TQMXMessageManager::TCPClientDataIn(TQMXConnectionInfo& connection, QByteArray line)
{
    if (onrawdatain)
        onrawdatain(line);
    // Unfinished input is carried over in connection.PendingInput between lines. The source
    // reported is the connection's own address and port.
    CutAndDispatch(connection, CutTcpLine(connection.PendingInput, line, Protocolstructure),
                   connection.NetworkAddress, connection.NetworkPort,
                   "QMXMessageManager!  //  Procedure : TQMXConnectionInfo.TCPClientDataIn");
}

void TQMXMessageManager::TCPServerDataIn(TQMXConnectionInfo& connection, StreamInput& clientPending,
                                         QByteArray line, const QByteArray& clientAddress,
                                         int clientPort)
{
    if (onrawdatain)
        onrawdatain(line);
    // clientPending belongs to one accepted client, so a partial frame from one client never joins
    // another client's bytes.
    CutAndDispatch(connection, CutTcpLine(clientPending, line, Protocolstructure), clientAddress,
                   clientPort,
                   "QMXMessageManager!  //  Procedure : TQMXConenctionInfo.TCPServerDataIn");
}

void TQMXMessageManager::TriggerAvail(TQMXConnectionInfo& connection, QByteArrayView characters)
{
    // Serial input does not raise onrawdatain. The source address is "SERIAL" and the port is the
    // com port number.
    CutAndDispatch(connection, CutSerial(connection.PendingInput, characters),
                   QByteArrayLiteral("SERIAL"), connection.Comport,
                   "QMXMessageManager!  //  Procedure : TQMXConnectionInfo.TriggerAvail");
}

void TQMXMessageManager::ReportError(const QByteArray& text, const QByteArray& sourceAddress) const
{
    // Errors are logged as Internal with port 0, and are dropped when no hook is assigned.
    if (OnErrorlog)
        OnErrorlog(TQMXDataDirection::Internal, sourceAddress, 0, text);
}

void TQMXMessageManager::ReportOutOfRange(const QByteArray& what, const QByteArray& value,
                                          const QByteArray& sourceAddress) const
{
    // For example, what "port" and value "99999" give "'99999' is out of range for port", wrapped
    // by ErrorText with this procedure name.
    ReportError(ErrorText("'" + value + "' is out of range for " + what,
                          "QMXMessageManager!  //  Procedure : TQMXMessageManager.ReceivedValue"),
                sourceAddress);
}

void TQMXMessageManager::DoNewUdpunicastConnection(int AConnectionID,
                                                   const QByteArray& Hostnetworkid,
                                                   const QByteArray& ClientNetworkid)
{
    // The Do methods are virtual, so a subclass can react to the event before or instead of the
    // assigned hook.
    if (OnNewUdpunicastConnection)
        OnNewUdpunicastConnection(AConnectionID, Hostnetworkid, ClientNetworkid);
}

void TQMXMessageManager::DoConnectionProblem(int Connectionid, const QByteArray& ProblemNetworkid,
                                             bool& TryAgain)
{
    if (OnConnectionProblem)
        OnConnectionProblem(Connectionid, ProblemNetworkid, TryAgain);
}

} // namespace farbidder::messaging
