// The manager's receive path as a peer's bytes reach it. The first byte chooses the layout,
// the input (multicast, unicast datagram, TCP line, serial read) and whether the traffic is
// compressed and encrypted; the rest arrives in two reads, split where the second byte says,
// so frames cut across reads reach the cutters' pending input too.
#include "messaging/inputcutter.h"
#include "messaging/managerfixture.h"

#include <cstdint>

using namespace farbidder::messaging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t choice = data[0];
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype split = rest.isEmpty() ? 0 : qsizetype(data[1]) % (rest.size() + 1);

    farbidder::test::RecordingManager r;
    r.manager.Protocolstructure =
        choice & 1 ? TQMXProtocolstructure::psKDZNormal : TQMXProtocolstructure::psMarvo;
    r.manager.UseCompression = (choice & 8) != 0;
    r.manager.UseEncryption = (choice & 16) != 0;
    const int input = (choice >> 1) & 3;
    if (input == 3)
        r.tcp->ConnectionType = TQMXConnectiontype::ctSerial;

    LineAssembler lines;
    const auto feed = [&](QByteArrayView bytes) {
        switch (input) {
        case 0:
            r.manager.MulticastDataIn(*r.multicast, bytes.toByteArray(), "192.0.2.9", 8002);
            break;
        case 1:
            r.manager.UDPDataIn(*r.unicast, bytes.toByteArray(), "192.0.2.9", 8001);
            break;
        case 2:
            lines.Feed(bytes, [&](QByteArray& line) {
                r.manager.TCPClientDataIn(*r.tcp, std::move(line));
            });
            break;
        default:
            r.manager.TriggerAvail(*r.tcp, bytes);
            break;
        }
    };
    feed(rest.first(split));
    feed(rest.sliced(split));
    return 0;
}
