#pragma once

#include "messaging/connectioninfo.h"
#include "messaging/inputcutter.h"
#include "messaging/messagedefinitions.h"

namespace farbidder::messaging {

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

    TQMXConnectionCollection& Connections() { return connections_; }
    const TQMXConnectionCollection& Connections() const { return connections_; }

    // ---- hooks (raised only when assigned) ----
    TQMXLogEvent OnErrorlog;
    TQMXLogEvent OnRawdataLog;
    TQMXLogEvent OnProcesseddataLog;
    TQMXOnBeforeDataOutEvent OnBeforeDataOut;
    TqmxStringevent onrawdatain;
    TqmxGetLogNetworkidEvent OnGetLogNetworkid;
    TQMXNewUdpunicastConnectionEvent OnNewUdpunicastConnection;
    TQMXConnectionProblemEvent OnConnectionProblem;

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
    void TCPServerDataIn(TQMXConnectionInfo& connection, QByteArray& clientPending, QByteArray line,
                         const QByteArray& clientAddress, int clientPort);
    void TriggerAvail(TQMXConnectionInfo& connection, QByteArrayView characters);

    // The receive dispatch of one cut frame.
    void ProcessFrame(TQMXConnectionInfo& connection, QByteArrayView frame,
                      const QByteArray& sourceAddress, int sourcePort);

    // "ERROR : ..." through OnErrorlog, direction 2.
    void ReportError(const QByteArray& text, const QByteArray& sourceAddress = {}) const;

    FrameFormat Format() const;
    FrameFormat FormatFor(const TQMXConnectionInfo* connection) const;

protected:
    virtual void DoNewUdpunicastConnection(int AConnectionID, const QByteArray& Hostnetworkid,
                                           const QByteArray& ClientNetworkid);
    virtual void DoConnectionProblem(int Connectionid, const QByteArray& ProblemNetworkid,
                                     bool& TryAgain);

private:
    void DatagramIn(TQMXConnectionInfo& connection, QByteArray datagram,
                    const QByteArray& sourceAddress, int sourcePort, const char* handler);
    void CutAndDispatch(TQMXConnectionInfo& connection, const CutFrames& cut,
                        const QByteArray& sourceAddress, int sourcePort, const char* handler);
    void ProcessInternalProtocol(TQMXConnectionInfo& connection, TQMXMessageStruc& msg);
    bool AcceptForDelivery(TQMXConnectionInfo& connection, TQMXMessageStruc& msg);
    QByteArray SenderOfAddress(const QByteArray& sourceAddress) const;
    void DeliverToDefinition(TQMXMessageGroupInfo& group, const TQMXMessageStruc& msg,
                             const QByteArray& sourceAddress, int sourcePort);

    std::unique_ptr<TQMXMessageGroupCollection> groups_;
    char delimiter_ = '\0';
    TQMXConnectionCollection connections_;
    FrameErrorSink frameErrorSink_;
};

} // namespace farbidder::messaging
