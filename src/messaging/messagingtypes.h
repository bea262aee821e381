#pragma once

#include <QByteArray>
#include <functional>
#include <stdexcept>

namespace farbidder::messaging {

// Bytes with a fixed meaning on the wire.
namespace wire {
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char DLE = 0x10;
constexpr char CR = 0x0D;
constexpr char DelimiterEscape = static_cast<char>(0xC9);
} // namespace wire

enum class TQMXDataDirection : int { Received = 0, Sent = 1, Internal = 2 };

enum class TQMXProtocolstructure { psMarvo, psKDZNormal, psKDZCompact };

enum class TQMXConnectiontype { ctMultiCast, ctTCPServer, ctTCPClient, ctUDPUnicast, ctSerial };

// The database field types a part may record; the catalogues use string, integer, boolean and
// float.
enum class TFieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat };

// One message on its way through the manager, in either direction.
struct TQMXMessageStruc {
    int ConnectionId = 0;
    int RemoteConnectionId = 0;
    quint8 Flags = 0; // bit 0: body compressed, bit 1: body encrypted
    QByteArray SenderNetworkId;
    QByteArray DestinationNetworkId;
    int SerialNumber = 0;
    int Priority = 0;
    int MessageSerial = 0;
    QByteArray Trigger;
    QByteArray Body;
    QByteArray ExcludedNetworkIds;
    QByteArray PeerAddress;
    int PeerPort = 0;
};

// Internal messages of the manager are recognised by an underscore in the trigger.
inline bool IsInternalTrigger(const QByteArray& trigger)
{
    return trigger.contains('_');
}

class EQMXProtocolException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EmcmanagerEXception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TQMXLogEvent =
    std::function<void(TQMXDataDirection Direction, const QByteArray& SourceAddress, int sourceport,
                       const QByteArray& msg)>;

using TQMXDataInEvent =
    std::function<void(int Aconnectionid, const QByteArray& SenderNetworkId,
                       const QByteArray& ClientNetworkId, const QByteArray& Datagram,
                       const QByteArray& SourceAddress, quint16 SourcePort, bool& Handled)>;

using TQMXUserlevelLogEvent = std::function<void(
    const QByteArray& Ipaddress, TQMXDataDirection Direction, const QByteArray& logmsg)>;

using TQMXOnBeforeDataOutEvent =
    std::function<void(int Aconnectionid, TQMXMessageStruc& AmessageStruc, QByteArray& SendString)>;

using TqmxStringevent = std::function<void(QByteArray& Astr)>;

using TqmxGetLogNetworkidEvent = std::function<void(int& ConnectionId, QByteArray& aLogNetworkid)>;

using TQMXNewUdpunicastConnectionEvent = std::function<void(
    int AConnectionID, const QByteArray& Hostnetworkid, const QByteArray& ClientNetworkid)>;

using TQMXConnectionProblemEvent =
    std::function<void(int Connectionid, const QByteArray& ProblemNetworkid, bool& TryAgain)>;

using TQMXConnectionError = std::function<void(int AconnectionId)>;

using TQMXSocketErrorEvent = std::function<void(const QByteArray& text)>;

} // namespace farbidder::messaging
