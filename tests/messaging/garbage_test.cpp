// Whatever arrives, the manager neither crashes nor stops working: random bytes and mangled
// frames on every kind of input, in both layouts, then a good frame still gets through.
#include "managerfixture.h"
#include "messaging/inputcutter.h"

#include <gtest/gtest.h>
#include <random>

using namespace farbidder::messaging;
using farbidder::test::RecordingManager;

namespace {

// Bytes that mean something to the cutters and decoders, so the noise hits their edges.
constexpr char kMeaningful[] = {wire::SOH,
                                wire::STX,
                                wire::ETX,
                                wire::DLE,
                                wire::CR,
                                wire::DelimiterEscape,
                                ';',
                                '_',
                                '1',
                                '2',
                                'L',
                                'i',
                                static_cast<char>(0xBD),
                                static_cast<char>(0xBE),
                                static_cast<char>(0xC6),
                                static_cast<char>(0xC7)};

class Noise {
public:
    explicit Noise(unsigned seed) : random_(seed) {}

    QByteArray Next(const QByteArray& goodFrame)
    {
        switch (Pick(4)) {
        case 0:
            return RandomBytes(Pick(200));
        case 1:
            return goodFrame.left(Pick(int(goodFrame.size()))); // cut short
        case 2:
            return Flipped(goodFrame); // damaged
        default: {
            // One draw after the other: the order of operands of + is the compiler's choice.
            QByteArray bytes = RandomBytes(Pick(20));
            bytes += goodFrame;
            bytes += RandomBytes(Pick(20));
            return bytes;
        }
        }
    }

private:
    int Pick(int below) { return below <= 0 ? 0 : int(random_() % unsigned(below)); }
    QByteArray RandomBytes(int size)
    {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes += Pick(2) ? kMeaningful[Pick(int(sizeof kMeaningful))] : char(Pick(256));
        return bytes;
    }
    QByteArray Flipped(QByteArray frame)
    {
        for (int i = Pick(4) + 1; i > 0 && !frame.isEmpty(); --i) {
            const int at = Pick(int(frame.size()));
            frame[at] = char(Pick(256));
        }
        return frame;
    }
    std::mt19937 random_;
};

enum Input { Multicast, Udp, Tcp, Serial };

// Noise, then three good frames on one input of a fresh manager.
void NoiseThenGoodFrames(TQMXProtocolstructure layout, Input input, unsigned seed)
{
    RecordingManager r;
    r.manager.Protocolstructure = layout;
    if (input == Serial)
        r.tcp->ConnectionType = TQMXConnectiontype::ctSerial;
    // Tagged frames that say their body is compressed or scrambled reach those decoders
    // too (the plain layout leaves its head unescaped, so it carries neither).
    const bool tagged = layout != TQMXProtocolstructure::psMarvo || input == Serial;
    r.manager.UseCompression = tagged && (input == Udp || input == Serial);
    r.manager.UseEncryption = tagged && (input == Tcp || input == Serial);
    TQMXConnectionInfo& connection = input == Multicast ? *r.multicast
                                     : input == Udp     ? *r.unicast
                                                        : *r.tcp;
    TQMXMessageStruc good;
    good.Trigger = "Li";
    good.Body = "7;192.0.2.7;F;";
    good.ConnectionId = connection.ConnectionID;
    good.Flags = quint8((r.manager.UseCompression ? 1 : 0) | (r.manager.UseEncryption ? 2 : 0));
    // A plain frame on the UDP unicast port carries a client number.
    const QByteArray frame = r.manager.BuildFrame(good);
    LineAssembler lines;
    const auto feed = [&](const QByteArray& bytes) {
        switch (input) {
        case Multicast:
            r.manager.MulticastDataIn(connection, bytes, "192.0.2.9", 8002);
            break;
        case Udp:
            r.manager.UDPDataIn(connection, bytes, "192.0.2.9", 8001);
            break;
        case Tcp:
            lines.Feed(bytes, [&](QByteArray& line) {
                r.manager.TCPClientDataIn(connection, std::move(line));
            });
            break;
        case Serial:
            r.manager.TriggerAvail(connection, bytes);
            break;
        }
    };
    Noise noise(seed);
    for (int i = 0; i < 3000; ++i)
        feed(noise.Next(frame));

    r.delivered.clear();
    // Whatever the noise left pending may spoil the first good frame, never the ones after it:
    // they arrive at once, not a line late.
    const QByteArray line = input == Tcp ? frame + wire::CR : frame;
    for (int i = 0; i < 3; ++i)
        feed(line);
    const QByteArrayList goodOnes(2, "Li:7|192.0.2.7|F");
    EXPECT_EQ(r.delivered.mid(r.delivered.size() - 2), goodOnes)
        << "layout " << int(layout) << ", input " << int(input) << ", seed " << seed;
}

TEST(Garbage, NoInputCrashesTheManagerOrStopsItWorking)
{
    for (unsigned seed = 1000; seed < 1050; ++seed) {
        for (const TQMXProtocolstructure layout :
             {TQMXProtocolstructure::psMarvo, TQMXProtocolstructure::psKDZNormal}) {
            for (const Input input : {Multicast, Udp, Tcp, Serial})
                NoiseThenGoodFrames(layout, input, seed + 100u * unsigned(input));
        }
    }
}

} // namespace
