#pragma once

#include "messaging/connectioninfo.h"
#include "messaging/gateway.h"
#include "messaging/inputcutter.h"
#include "messaging/messagedefinitions.h"
#include "messaging/networkinfo.h"
#include "messaging/routingdata.h"
#include "support/timer.h"

#include <QVarLengthArray>

class QTcpSocket;

namespace farbidder::messaging {

class MulticastPacer;
class TcpClientTransport;

// The configurable messaging component on which both protocols of the system are built: the
// protocol is data (groups of messages of named parts), received frames are cut, decoded and
// dispatched by trigger to the definitions' events, and everything is reported through hooks
// that the application may assign. Every failure is caught here and reported, never thrown
// into the socket event that delivered the data.
class TQMXMessageManager {
public:
    TQMXMessageManager();
    virtual ~TQMXMessageManager();
    TQMXMessageManager(const TQMXMessageManager&) = delete;
    TQMXMessageManager& operator=(const TQMXMessageManager&) = delete;

    // ---- configuration ----
    TQMXMessageGroupCollection& MessageGroups() { return *groups_; }
    const TQMXMessageGroupCollection& MessageGroups() const { return *groups_; }
    // Replaces the whole group collection (a protocol component rebuilding its catalogue).
    virtual void SetMessageGroups(std::unique_ptr<TQMXMessageGroupCollection> groups);
    // A new group, taking the current delimiter.
    TQMXMessageGroupInfo& AddMessageGroup(QByteArray name = {});

    char MessageDelimiter() const { return delimiter_; }
    // Also copied into every existing group's message list.
    void SetMessageDelimiter(char delimiter);

    TQMXProtocolstructure Protocolstructure = TQMXProtocolstructure::psKDZNormal;
    bool UseUserLevelLogEvent = false;
    bool UseCompression = false;
    bool UseEncryption = false;
    QByteArray MasterNetworkId;

    int LocationId = 0;
    bool IsConnectionInfoController = false;
    TQMXGatewaySettings GatewaySettings;
    // Filled by "_GCI" and emptied by "_GCO" on gateways.
    TQMXLocationCollection Locations;

    TQMXConnectionCollection& Connections() { return connections_; }
    const TQMXConnectionCollection& Connections() const { return connections_; }
    TQMXAppTypeInfoCollection& ApplicationTypes() { return applicationTypes_; }
    const TQMXAppTypeInfoCollection& ApplicationTypes() const { return applicationTypes_; }
    TQMXNetworkInfoCollection& NetworkInfo() { return networkInfo_; }
    const TQMXNetworkInfoCollection& NetworkInfo() const { return networkInfo_; }

    // Timers and the monotonic clock of every connection, queue and pacer; tests inject their own
    // before opening connections.
    void SetTiming(support::TimerFactory timers, support::SteadyClock clock);

    // ---- connections ----
    const QByteArray& LocalAddress() const { return localAddress_; }
    // A new address re-activates every connection on it.
    void SetLocalAddress(const QByteArray& address);
    bool OpenConnection(int ConnectionID);
    bool CloseConnection(int ConnectionID);
    // Opens the connections (TCP ones only when the own application type activates them).
    void StartScanning();
    void StopScanning();

    // Writes one message. A record without a sender is new: it is numbered and addressed here; a
    // record that carries a sender is a resend or a forward and keeps its fields.
    void Send(int ConnectionId, const QByteArray& SenderNetworkId, TQMXMessageStruc& Msg);

    // ---- peers ----
    void JoinRemoteHost(TQMXConnectionInfo& connection, const QByteArray& networkId);
    void LeaveRemoteHost(TQMXConnectionInfo& connection, const QByteArray& networkId);
    // A new known application of a network entry, with a serial slot per connection.
    TQMXApplicationDataInfo& AddKnownApplication(TQMXNetworkInfo& entry);

    // ---- gateway ----
    // A connection to a peer reached through the gateway (or directly, when it is at our own
    // location and that is allowed or asked for). -1 when the gateway settings are missing.
    int ConnectThroughGateway(const QByteArray& networkId, TQMXConnectiontype kind,
                              const QByteArray& address, int port, int locationId, bool direct);
    // Ends the use of a connection through the gateway.
    void DisconnectFromGateway(int connectionId);

    // ---- routing used by typed sends ----
    using RouteList = QVarLengthArray<int, 4>;
    // The connections on which a message of the group goes to the addressee: the send routes of
    // the own application type whose connection exists and whose receiver type is the type the
    // addressee is known as. Empty when the own identity, its type or the group's routing is
    // missing.
    RouteList RoutesTo(QByteArrayView group, QByteArrayView addressee) const;
    // The same for another local identity than MasterNetworkId.
    RouteList RoutesTo(QByteArrayView group, QByteArrayView addressee, const QByteArray& own) const;
    // Encodes the definition's current part values and sends them on each route, reusing one
    // record as the routes go; the sender is MasterNetworkId unless another is given.
    void SendOnRoutes(const RouteList& routes, const TQMXMessageGroupInfo& group,
                      QByteArrayView trigger, const QByteArray& addressee);
    void SendOnRoutes(const RouteList& routes, const TQMXMessageGroupInfo& group,
                      QByteArrayView trigger, const QByteArray& addressee, const QByteArray& own);

    // ---- hooks (raised only when assigned) ----
    TQMXLogEvent OnErrorlog;
    TQMXLogEvent OnRawdataLog;
    TQMXLogEvent OnProcesseddataLog;
    TQMXOnBeforeDataOutEvent OnBeforeDataOut;
    TqmxStringevent onrawdatain;
    TqmxGetLogNetworkidEvent OnGetLogNetworkid;
    TQMXNewUdpunicastConnectionEvent OnNewUdpunicastConnection;
    TQMXConnectionProblemEvent OnConnectionProblem;
    TQMXConnectionError OnConnectionError;
    // Set in code by the application; not part of the stored configuration.
    TQMXSocketErrorEvent OnSocketError;

    // ---- lookups; each returns null rather than failing ----
    TQMXMessageGroupInfo* MessageGroupByName(QByteArrayView name);
    static TQMXMessagesCollectionItem* FindMessageByTrigger(const TQMXMessageGroupInfo* group,
                                                            QByteArrayView trigger);
    TQMXMessagesCollectionItem* FindMessageInGroups(QByteArrayView trigger) const;
    TQMXMessageGroupInfo* FindGroupOfTrigger(QByteArrayView trigger) const;
    static TQMXMessagePartsCollectionitem* FindPart(const TQMXMessagesCollectionItem& message,
                                                    QByteArrayView name);
    static TQMXMessagePartsCollectionitem& PartByName(const TQMXMessagesCollectionItem& message,
                                                      QByteArrayView name);

    // ---- codec ----
    // Sets Msg.Trigger and Msg.Body from the group's definition of the trigger and its current
    // part values; an unknown trigger leaves the body empty and the trigger as it was.
    void EncodeMessage(const TQMXMessageGroupInfo* group, QByteArrayView trigger,
                       TQMXMessageStruc& Msg);
    // The frame of a message for the connection Msg.ConnectionId.
    QByteArray BuildFrame(const TQMXMessageStruc& Msg) const;
    // Decodes one frame received on a connection; an internal message is handed to the internal
    // protocol and leaves the trigger empty, as does a frame without a message.
    void DecodeFrame(TQMXConnectionInfo& connection, QByteArrayView frame,
                     const QByteArray& sourceAddress, int sourcePort, TQMXMessageStruc& Msg);

    // ---- input handlers: the transports only feed them bytes ----
    void MulticastDataIn(TQMXConnectionInfo& connection, QByteArray datagram,
                         const QByteArray& sourceAddress, int sourcePort);
    void UDPDataIn(TQMXConnectionInfo& connection, QByteArray datagram,
                   const QByteArray& sourceAddress, int sourcePort);
    void TCPClientDataIn(TQMXConnectionInfo& connection, QByteArray line);
    // Each accepted client keeps its own unfinished input, so clients never mix their bytes.
    void TCPServerDataIn(TQMXConnectionInfo& connection, StreamInput& clientPending,
                         QByteArray line, const QByteArray& clientAddress, int clientPort);
    void TriggerAvail(TQMXConnectionInfo& connection, QByteArrayView characters);

    // The receive dispatch of one cut frame.
    void ProcessFrame(TQMXConnectionInfo& connection, QByteArrayView frame,
                      const QByteArray& sourceAddress, int sourcePort);

    // "ERROR : ..." through OnErrorlog, direction 2.
    void ReportError(const QByteArray& text, const QByteArray& sourceAddress = {}) const;
    // A received number that cannot be used: it is skipped, and said so.
    void ReportOutOfRange(const QByteArray& what, const QByteArray& value,
                          const QByteArray& sourceAddress = {}) const;

    // ---- raised by the transports ----
    void ClientAccepted(TQMXConnectionInfo& connection, int client, const QByteArray& address,
                        int port);
    void ClientGone(TQMXConnectionInfo& connection, int client, const QByteArray& address,
                    int port);
    void RaiseSocketError(int code) const;
    // A TCP client's connect has ended: joined and what waited for it sent, or reported.
    void TcpClientConnected(TQMXConnectionInfo& connection);
    void TcpClientConnectFailed(const TQMXConnectionInfo& connection);

    FrameFormat Format() const;
    FrameFormat FormatFor(const TQMXConnectionInfo* connection) const;

protected:
    virtual void DoNewUdpunicastConnection(int AConnectionID, const QByteArray& Hostnetworkid,
                                           const QByteArray& ClientNetworkid);
    virtual void DoConnectionProblem(int Connectionid, const QByteArray& ProblemNetworkid,
                                     bool& TryAgain);

private:
    friend class TQMXNetworkInfoCollection;

    template <typename Transport> Transport& TransportOf(TQMXConnectionInfo& connection);
    void OpenMulticast(TQMXConnectionInfo& connection);
    void OpenTcpServer(TQMXConnectionInfo& connection);
    void OpenTcpClient(TQMXConnectionInfo& connection);
    void OpenUdpUnicast(TQMXConnectionInfo& connection);
    void OpenSerial(TQMXConnectionInfo& connection);
    void LogInternal(const QByteArray& text) const;
    void CloseTransport(TQMXConnectionInfo& connection);

    void WriteMulticast(TQMXConnectionInfo& w, TQMXMessageStruc& msg, bool isNew);
    void WriteTcpServer(TQMXConnectionInfo& w, TQMXMessageStruc& msg);
    void WriteTcpClient(TQMXConnectionInfo& w, TQMXMessageStruc& msg);
    void WriteUdpUnicast(TQMXConnectionInfo& w, TQMXMessageStruc& msg, bool isNew);
    void WriteSerial(TQMXConnectionInfo& w, TQMXMessageStruc& msg);
    // The frame as it goes out: built, then offered to OnBeforeDataOut.
    QByteArray OutgoingFrame(const TQMXConnectionInfo& w, TQMXMessageStruc& msg,
                             QByteArray* logged);
    void LogSent(const TQMXMessageStruc& msg, const QByteArray& frame, bool rawOnly,
                 const QByteArray& rawAddress);
    // The body as logs and error texts show it: secret values hidden.
    QByteArray BodyShown(const TQMXMessageStruc& msg) const;

    TQMXNetworkInfo* OwnEntry();
    const TQMXNetworkInfo* OwnEntry() const;
    const TQMXapptypeInfo* OwnApplicationType() const;
    void StartJoinTimer(TQMXConnectionInfo& connection);
    void JoinTimedOut(int connectionId);
    void SendInternal(TQMXConnectionInfo& connection, const QByteArray& trigger,
                      const QByteArray& destination, const QByteArray& body);
    void ReceiveJoin(TQMXConnectionInfo& connection, TQMXMessageStruc& msg);
    // A TCP server's line speaks for the first identity it joined with; a join under another name
    // is refused (and said once per line).
    bool TakeJoinOnLine(TQMXClientConnectionInfo& line, const QByteArray& sender);
    void ReceiveJoinAnswer(TQMXConnectionInfo& connection, TQMXMessageStruc& msg);
    void ReceiveLeave(TQMXConnectionInfo& connection, TQMXMessageStruc& msg);
    void ResetSerialsOf(const QByteArray& networkId);
    void LearnSender(TQMXMessageStruc& msg);
    void LinkKnownApplication(bool unlink, const QByteArray& own, const QByteArray& otherType,
                              const QByteArray& other);
    void LinkOn(int connectionId, bool unlink, const QByteArray& own, const QByteArray& other,
                const TQMXApplicationDataInfo& application);
    // The sender of a frame in the plain layout, which carries no network ids.
    QByteArray SenderOf(const TQMXConnectionInfo& connection, const QByteArray& sourceAddress,
                        int sourcePort);
    // A joining peer names itself in the body; an entry known only by its address takes it.
    void NameJoiningSender(TQMXMessageStruc& msg, const QByteArray& sourceAddress);

    // reliability
    TQMXCMsgQueueCollection& QueueOf(TQMXMessagesCollectionItem& definition);
    void NumberCertified(TQMXMessageStruc& msg);
    void QueueAfterSend(TQMXConnectionInfo& w, const TQMXMessageStruc& msg, bool isNew);
    void AcknowledgeIfAsked(TQMXConnectionInfo& connection, const TQMXMessageStruc& msg,
                            const TQMXMessagesCollectionItem* definition);
    void ReceiveAcknowledgement(const TQMXMessageStruc& msg);
    bool IsDuplicate(const TQMXConnectionInfo& connection, TQMXMessageStruc& msg,
                     const TQMXMessagesCollectionItem* definition);
    bool GapSaysOld(const TQMXConnectionInfo& connection, const TQMXMessageStruc& msg);
    void ReportGap(const TQMXConnectionInfo& connection, const TQMXMessageStruc& msg, int expected);
    // check-alive and connection information
    void StartCheckAlive(TQMXConnectionInfo& connection);
    // (Re)starts the watchdog of a peer that asks us every `interval` ms; 0 stops it.
    void Watch(TQMXConnectionInfo& connection, TQMXRemoteHostInfo& host, int interval);
    void CheckAliveTick(TQMXConnectionInfo& connection);
    void ReceiveCheckAlive(TQMXConnectionInfo& connection, const TQMXMessageStruc& msg);
    void ReceiveCheckAliveAnswer(TQMXConnectionInfo& connection, const TQMXMessageStruc& msg);
    void SendConnectionInformation(TQMXConnectionInfo& connection, const QByteArray& peer);
    void ReceiveConnectionPort(const TQMXMessageStruc& msg);
    void ReceiveMessageSettings(const TQMXMessageStruc& msg);
    // gateway
    void ReportOrThrow(const QByteArray& text);
    // The connection of that kind on that port, made (with the next free id) when there is none.
    TQMXConnectionInfo& ConnectionOfKind(TQMXConnectiontype kind, int port, const char* namePrefix);
    void JoinPeerOrGroup(TQMXConnectionInfo& c, const QByteArray& networkId,
                         const QByteArray& address);
    void ReceiveGatewayRequest(TQMXConnectionInfo& gateway, const TQMXMessageStruc& msg);
    void ReceiveGatewayAnswer(const TQMXMessageStruc& msg);
    void ReceiveGatewayLeave(TQMXConnectionInfo& gateway, const TQMXMessageStruc& msg);
    void RelayToClients(const TQMXMessageStruc& msg, const QByteArray& frame);
    void RelayAsGateway(const TQMXConnectionInfo& connection, TQMXMessageStruc& msg,
                        const QByteArray& frame, const QByteArray& sourceAddress);
    void ReceiveLocation(TQMXConnectionInfo& gateway, const TQMXMessageStruc& msg);

    void DatagramIn(TQMXConnectionInfo& connection, QByteArray datagram,
                    const QByteArray& sourceAddress, int sourcePort, const char* handler);
    void CutAndDispatch(TQMXConnectionInfo& connection, const CutFrames& cut,
                        const QByteArray& sourceAddress, int sourcePort, const char* handler);
    void ProcessInternalProtocol(TQMXConnectionInfo& connection, TQMXMessageStruc& msg);
    bool AcceptForDelivery(TQMXConnectionInfo& connection, TQMXMessageStruc& msg,
                           const TQMXMessagesCollectionItem* definition);
    // The frame as the raw log shows it: secret values hidden.
    QByteArray ReceivedFrameForLog(const TQMXConnectionInfo& connection,
                                   QByteArrayView frame) const;
    void DeliverToDefinition(TQMXMessageGroupInfo& group, const TQMXMessageStruc& msg,
                             const QByteArray& sourceAddress, int sourcePort);

    std::unique_ptr<TQMXMessageGroupCollection> groups_;
    char delimiter_ = '\0';
    FrameErrorSink frameErrorSink_;
    TQMXAppTypeInfoCollection applicationTypes_;
    TQMXNetworkInfoCollection networkInfo_;
    QByteArray localAddress_;
    support::TimerFactory timers_;
    support::SteadyClock clock_;
    std::unique_ptr<MulticastPacer> pacer_;
    // Declared last so it is destroyed first: the sockets go before anything their events reach.
    TQMXConnectionCollection connections_;
};

} // namespace farbidder::messaging
