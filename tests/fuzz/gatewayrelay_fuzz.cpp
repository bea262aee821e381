// The message manager as a gateway: a multicast segment (connection 0) and a unicast link to
// the clients elsewhere (connection 1), in the tagged layout, which carries network ids and the
// peer's address. The input is one record per '\n':
//   byte 0: bit 0 the connection it arrives on, bits 1-2 the peer it comes from (four loopback
//   peers), bits 3-5 what happens:
//     0, 6, 7  a frame "trigger;sender;destination;body" from that peer, its serial from the
//              peer's count (gateway requests "_ACI"/"_ACO", locations "_GCI"/"_GCO", joins,
//              check-alives, messages to relay)
//     1        the rest as a datagram as it stands
//     2        the gateway sends "trigger;destination;body" on the connection (routing through
//              the locations, relaying to its clients)
//     3        it connects through its own gateway: "networkid;kind;address;port;location;direct"
//     4        it ends the use of a connection through the gateway (the next byte names it)
//     5        time passes: the next byte times 50 ms; every timer that fits fires
// The gateway opens the sockets the requests ask for, and sends where the frames say: the run
// takes a network namespace of its own, so nothing leaves it.
#include "fuzztime.h"
#include "messaging/frames.h"
#include "messaging/peerfixture.h"
#include "ownnetwork.h"
#include "records.h"

#include <array>
#include <cstdint>

using namespace farbidder;
using namespace farbidder::messaging;
using Type = TQMXConnectiontype;

namespace {

constexpr int kSegmentPort = 18070;
const QByteArray kGatewayAddress = QByteArrayLiteral("127.0.70.2");
const QByteArray kGroup = QByteArrayLiteral("239.70.0.1");
const std::array<QByteArray, 4> kPeers = {"127.0.70.3", "127.0.70.4", "127.0.70.5", "127.0.70.6"};

QByteArray Field(const QList<QByteArray>& fields, int index)
{
    return index < fields.size() ? fields[index] : QByteArray();
}

class FuzzGateway {
public:
    FuzzGateway() : gateway_("GW", "Central", kGatewayAddress, Type::ctUDPUnicast)
    {
        TQMXMessageManager& m = gateway_.manager;
        m.SetTiming(time_.Timers(), time_.Clock());
        TQMXConnectionInfo& segment = m.Connections().Add();
        segment.SetName("Segment");
        segment.ConnectionID = 0;
        segment.ConnectionType = Type::ctMultiCast;
        segment.NetworkPort = kSegmentPort;
        segment.NetworkInterface = kGatewayAddress;
        m.GatewaySettings.IsGateway = true;
        m.GatewaySettings.Gatewayconnectionid = 1;
        m.GatewaySettings.GatewayNetworkId = "GW2";
        m.SetLocalAddress(kGatewayAddress);
        gateway_.Know("CLOCK", "Central", kPeers[0], kGroup);
        gateway_.Know("REMOTE", "Buyer", kPeers[1]);
        gateway_.Know("GW2", "Central", kPeers[3]);
        gateway_.Link("REMOTE", "Buyer");
        if (!m.OpenConnection(0) || !m.OpenConnection(1))
            std::abort(); // the loopback itself failed: no input can be judged
    }

    void Run(std::uint8_t op, QByteArrayView rest)
    {
        TQMXMessageManager& m = gateway_.manager;
        const int connection = op & 1;
        const int peer = (op >> 1) & 3;
        const QList<QByteArray> f = rest.toByteArray().split(';');
        switch ((op >> 3) & 7) {
        case 1:
            Arrive(connection, peer, rest.toByteArray());
            break;
        case 2: {
            TQMXMessageStruc msg;
            msg.Trigger = Field(f, 0);
            msg.DestinationNetworkId = Field(f, 1);
            msg.Body = test::AfterFields(rest, 2).toByteArray();
            m.Send(connection, m.MasterNetworkId, msg);
            break;
        }
        case 3:
            m.ConnectThroughGateway(
                Field(f, 0), Field(f, 1) == "1" ? Type::ctMultiCast : Type::ctUDPUnicast,
                Field(f, 2), Field(f, 3).toInt(), Field(f, 4).toInt(), Field(f, 5) == "T");
            break;
        case 4:
            m.DisconnectFromGateway(rest.isEmpty() ? 0 : std::uint8_t(rest[0]));
            break;
        case 5:
            time_.PassAsToldBy(rest);
            break;
        default:
            Arrive(connection, peer, FrameFrom(connection, peer, f, rest));
            break;
        }
    }

private:
    QByteArray FrameFrom(int connection, int peer, const QList<QByteArray>& f, QByteArrayView rest)
    {
        TQMXMessageStruc msg;
        msg.Trigger = Field(f, 0);
        msg.SenderNetworkId = Field(f, 1);
        msg.DestinationNetworkId = Field(f, 2);
        msg.Body = test::AfterFields(rest, 3).toByteArray();
        // A frame names where it was sent: the group on the segment, the peer on the link.
        msg.PeerAddress = connection == 0 ? kGroup : kPeers[peer];
        msg.PeerPort = connection == 0 ? kSegmentPort : gateway_.link->NetworkPort;
        msg.SerialNumber = ++serials_[peer];
        return BuildFrame(gateway_.manager.Format(), {}, msg, -1);
    }

    void Arrive(int connection, int peer, QByteArray datagram)
    {
        TQMXMessageManager& m = gateway_.manager;
        TQMXConnectionInfo* c = m.Connections().ConnectionById(connection);
        if (!c)
            return; // a handler closed it
        if (connection == 0)
            m.MulticastDataIn(*c, std::move(datagram), kPeers[peer], kSegmentPort);
        else
            m.UDPDataIn(*c, std::move(datagram), kPeers[peer], c->NetworkPort);
    }

    test::FuzzTime time_;
    test::Peer gateway_;
    std::array<int, 4> serials_{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool isolated = (test::EnterOwnNetwork(), true);
    Q_UNUSED(isolated);
    FuzzGateway gateway;
    test::ForEachRecord(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                        [&](std::uint8_t op, QByteArrayView rest) { gateway.Run(op, rest); });
    return 0;
}
