// Throughput of one clock-status message through the client's message path, each direction
// measured beside the traffic encryption alone on the same bytes, so a slowdown can be placed
// either in the cipher or in our own framing and dispatch.

#include "messaging/messagemanager.h"
#include "support/trafficencryption.h"

#include <array>
#include <benchmark/benchmark.h>

namespace {

using namespace farbidder::messaging;
using farbidder::support::TQmxEncryption;

// A status as the gateway sends it during a running clock: the rising-clock status message with
// its 21 parts in wire order. A part without text is an integer part.
struct StatusPart {
    const char* name;
    int number;
    const char* text;
};

constexpr std::array<StatusPart, 21> kStatus{{
    {"SenderID", 0, "2201GE01"},
    {"MsgIdentification", 0, "D1200001500"},
    {"Auction", 0, "A12"},
    {"LotNumber", 0, "104377"},
    {"Price", 12345, nullptr},
    {"PriceDecimals", 2, nullptr},
    {"Currency", 1, nullptr},
    {"Mode", 1, nullptr},
    {"Direction", 0, nullptr},
    {"SalesType", 0, "K"},
    {"MinPrice", 8000, nullptr},
    {"StepSize", 5, nullptr},
    {"ClockSpeed", 40, nullptr},
    {"MinimumIndication", 0, nullptr},
    {"SalesTypeInterval", 3, nullptr},
    {"SnapProtection", 1, nullptr},
    {"SalesPriceInterval", 0, nullptr},
    {"BuyerNo", 0, "4711"},
    {"BuyerCluster", 0, "2201KP17"},
    {"BuyerDisplayType", 1, nullptr},
    {"AfnameAantal", 12, nullptr},
}};

constexpr int kConnectionId = 1;

// The client's messaging set-up for the gateway connection: plain layout, ';' between parts, a
// TCP client connection, and the traffic decryption as the hook on every received line.
struct StatusWire {
    StatusWire()
    {
        manager.Protocolstructure = TQMXProtocolstructure::psMarvo;
        manager.SetMessageDelimiter(';');
        group = &manager.AddMessageGroup("OmhoogDraaiGroup");
        // The status is not the first message of its group, so its lookup walks past others.
        group->Messages.Add("OmhoogDraaiBevestiging").Trigger = "ODB";
        group->Messages.Add("OmhoogDraaiBevestigingZaal").Trigger = "ODZ";
        status = &group->Messages.Add("OmhoogDraaiStatus");
        status->Trigger = "ODS";
        for (const StatusPart& part : kStatus)
            status->messageparts.Add(part.name);

        connection = &manager.Connections().Add();
        connection->ConnectionType = TQMXConnectiontype::ctTCPClient;
        connection->ConnectionID = kConnectionId;
        connection->NetworkAddress = "192.0.2.10";
        connection->NetworkPort = 8527;

        manager.onrawdatain = [this](QByteArray& line) { line = aes.Decrypt(line); };
        manager.OnErrorlog = [this](TQMXDataDirection, const QByteArray&, int, const QByteArray&) {
            ++errors;
        };
        // Reads a few parts by name, as the clock engine's status handling does.
        status->Ontrigger = [this](int, const QByteArray&, const QByteArray&,
                                   TQMXMessagePartsCollection& parts, const QByteArray&,
                                   const QByteArray&, int) {
            received += parts.PartByName("Price").AsInteger() +
                        parts.PartByName("StepSize").AsInteger() +
                        parts.PartByName("Mode").AsInteger();
            ++delivered;
        };
    }

    void FillStatus()
    {
        TQMXMessagePartsCollection& parts = status->messageparts;
        for (int i = 0; i < parts.Count(); ++i) {
            const StatusPart& part = kStatus[static_cast<size_t>(i)];
            if (part.text)
                parts[i].SetAsString(part.text);
            else
                parts[i].SetAsInteger(part.number);
        }
    }

    // The outbound path up to the plain frame.
    QByteArray StatusFrame()
    {
        FillStatus();
        TQMXMessageStruc msg;
        msg.ConnectionId = kConnectionId;
        manager.EncodeMessage(group, "ODS", msg);
        return manager.BuildFrame(msg);
    }

    TQMXMessageManager manager;
    TQmxEncryption aes;
    TQMXMessageGroupInfo* group = nullptr;
    TQMXMessagesCollectionItem* status = nullptr;
    TQMXConnectionInfo* connection = nullptr;
    int errors = 0;
    long long delivered = 0;
    long long received = 0;
};

constexpr long long kReadSum = 12345 + 5 + 1;

void BM_OutboundStatus(benchmark::State& state)
{
    StatusWire wire;
    for (auto _ : state) {
        QByteArray line = wire.aes.Encrypt(wire.StatusFrame());
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frame_bytes"] = static_cast<double>(wire.StatusFrame().size());
}

void BM_OutboundCipherOnly(benchmark::State& state)
{
    StatusWire wire;
    const QByteArray frame = wire.StatusFrame();
    for (auto _ : state) {
        QByteArray line = wire.aes.Encrypt(frame);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InboundStatus(benchmark::State& state)
{
    StatusWire wire;
    const QByteArray line = wire.aes.Encrypt(wire.StatusFrame());
    for (auto _ : state)
        wire.manager.TCPClientDataIn(*wire.connection, line);
    state.SetItemsProcessed(state.iterations());
    state.counters["line_bytes"] = static_cast<double>(line.size());
    // A path that lost its messages would only measure how fast they are dropped.
    if (wire.errors != 0 || wire.delivered != static_cast<long long>(state.iterations()) ||
        wire.received != wire.delivered * kReadSum)
        state.SkipWithError("status messages were not delivered intact");
}

void BM_InboundCipherOnly(benchmark::State& state)
{
    StatusWire wire;
    const QByteArray line = wire.aes.Encrypt(wire.StatusFrame());
    for (auto _ : state) {
        QByteArray frame = wire.aes.Decrypt(line);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_OutboundStatus);
BENCHMARK(BM_OutboundCipherOnly);
BENCHMARK(BM_InboundStatus);
BENCHMARK(BM_InboundCipherOnly);

} // namespace

BENCHMARK_MAIN();
