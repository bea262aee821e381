// The hall's central system and the gateway engine of clock 1 as buyers' TCP lines reach them.
// Both servers listen on the loopback (an ephemeral port, so their answers take the real write
// path), but no buyer connects: two lines per server are handed to the message manager as its
// TCP server hands them on, and the input is what the buyers send, one record per '\n':
//   byte 0: bit 0 the server (central, gateway), bit 1 the line, bits 2-4 what happens:
//     0, 5-7  a message "trigger;part;part..." in the plain layout, encrypted as a client does
//     1       the rest encrypted as it stands (a frame the client's cipher made of anything)
//     2       the rest as raw bytes on the line (carriage returns end lines)
//     3       the line drops and the buyer comes back on a new one
//     4       time passes: the next byte times 50 ms; every timer that fits fires (the clock
//             steps, the central system's sweep of lost lines)
// Time passes only when an input says, so every input runs the same way.
#include "hall/auctionclock.h"
#include "hall/catalogue.h"
#include "fuzztime.h"
#include "hall/hallcentral.h"
#include "hall/hallgateway.h"
#include "messaging/frames.h"
#include "messaging/inputcutter.h"
#include "protocol/gatewayroutes.h"
#include "records.h"
#include "support/trafficencryption.h"

#include <array>
#include <cstdint>

using namespace farbidder;
using namespace farbidder::hall;

namespace {

const QString kHallAddress = QStringLiteral("127.0.70.1");
const QByteArray kBuyerAddress = QByteArrayLiteral("127.0.70.9");

THallConfig LoopbackConfig()
{
    THallConfig config = DefaultHallConfig();
    config.Central.Address = kHallAddress;
    config.Central.Port = 0;
    config.Central.MulticastGroup.clear();
    config.Gateways.resize(1);
    config.Gateways[0].Address = kHallAddress;
    config.Gateways[0].Port = 0;
    return config;
}

QList<THallLot> LotsOfClockOne()
{
    QString error;
    const std::optional<TCatalogue> catalogue = LoadCatalogue({}, error);
    QList<THallLot> lots;
    for (const THallLot& lot : catalogue->Lots) {
        if (lot.Clock == 1)
            lots.append(lot);
    }
    return lots;
}

// One buyer's TCP line as the server's transport keeps it.
struct BuyerLine {
    int Number = 0;
    int Port = 0;
    messaging::LineAssembler Lines;
    messaging::StreamInput Pending;
};

class FuzzHall {
public:
    FuzzHall()
        : central_(config_, log_, time_.Timers()),
          clock_(
              config_.Gateways[0].Clock, Lots(), [](const THallLot&) { return QList<TFloorBid>(); },
              time_.Timers(), time_.Timers(), time_.Clock()),
          gateway_(config_.Gateways[0], clock_, log_)
    {
        log_.ToStandardOutput = false;
        central_.IsClockOpen = [this](int number) { return number == 1 && !clock_.IsClosed(); };
        central_.OnMayNotBuy = [this](const QByteArray& buyer, int) { clock_.DropBuyer(buyer); };
        gateway_.BuyerOf = [this](QByteArrayView buyer) { return central_.LoggedInBuyer(buyer); };
        gateway_.MayBuy = [this](QByteArrayView buyer) { return central_.MayBuy(buyer, 1); };
        QString error;
        if (!central_.Open(error) || !gateway_.Open(error))
            std::abort(); // the loopback itself failed: no input can be judged
        clock_.Start();
        for (int server = 0; server < 2; ++server) {
            for (std::unique_ptr<BuyerLine>& line : lines_[server])
                Connect(server, line);
        }
    }

    void Run(std::uint8_t op, QByteArrayView rest)
    {
        const int server = op & 1;
        std::unique_ptr<BuyerLine>& line = lines_[server][(op >> 1) & 1];
        switch ((op >> 2) & 7) {
        case 1:
            Send(server, *line, cipher_.Encrypt(rest.toByteArray()) + '\r');
            break;
        case 2:
            Send(server, *line, rest);
            break;
        case 3:
            Drop(server, *line);
            Connect(server, line);
            break;
        case 4:
            time_.PassAsToldBy(rest);
            break;
        default:
            Send(server, *line, cipher_.Encrypt(Frame(server, rest)) + '\r');
            break;
        }
    }

private:
    static QList<THallLot> Lots()
    {
        static const QList<THallLot> lots = LotsOfClockOne();
        return lots;
    }

    protocol::TVILOSqErLo& Component(int server)
    {
        return server == 0 ? central_.Component() : gateway_.Server().Component();
    }
    messaging::TQMXConnectionInfo& Connection(int server)
    {
        return *Component(server).Connections().ConnectionById(protocol::kUnicastGeneralId);
    }

    QByteArray Frame(int server, QByteArrayView message)
    {
        const qsizetype split = message.indexOf(';');
        messaging::TQMXMessageStruc msg;
        msg.Trigger = message.first(split < 0 ? message.size() : split).toByteArray();
        msg.Body = split < 0 ? QByteArray() : message.sliced(split + 1).toByteArray();
        return messaging::BuildFrame(Component(server).Format(), {}, msg, -1);
    }

    void Connect(int server, std::unique_ptr<BuyerLine>& line)
    {
        line = std::make_unique<BuyerLine>();
        line->Number = ++lastNumber_;
        line->Port = 40000 + line->Number;
        Component(server).ClientAccepted(Connection(server), line->Number, kBuyerAddress,
                                         line->Port);
    }

    void Send(int server, BuyerLine& line, QByteArrayView bytes)
    {
        line.Lines.Feed(bytes, [&](QByteArray& text) {
            Component(server).TCPServerDataIn(Connection(server), line.Pending, std::move(text),
                                              kBuyerAddress, line.Port);
        });
    }

    void Drop(int server, BuyerLine& line)
    {
        Component(server).ClientGone(Connection(server), line.Number, kBuyerAddress, line.Port);
    }

    test::FuzzTime time_;
    THallConfig config_ = LoopbackConfig();
    TEventLog log_{[] { return QDateTime(QDate(2026, 12, 12), QTime(6, 0)); }};
    THallCentral central_;
    TAuctionClock clock_;
    THallGateway gateway_;
    support::TQmxEncryption cipher_;
    std::array<std::array<std::unique_ptr<BuyerLine>, 2>, 2> lines_;
    int lastNumber_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHall hall;
    test::ForEachRecord(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                        [&](std::uint8_t op, QByteArrayView rest) { hall.Run(op, rest); });
    return 0;
}
