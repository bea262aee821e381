// Status to pixels: from the gateway engine's clock status written on loopback TCP to the new
// price painted on the clock screen, through the whole client: the traffic decryption in the
// controller's input hook, the message manager's cutting, decoding and dispatch, the clock
// engine's status, the clock controller (TdmKlok), the clock-screen logic, and the screen's
// repaint on the offscreen platform. The clock starts once, too slow to step by itself; then each
// status carries a new price. The time starts before the gateway's typed send (its encoding and
// encryption, about 2 us, are counted) and stops when the price has been painted. Beside it the
// raw loopback one-way time of the same encrypted line between two sockets of the same event loop.

#include "client/clockcontroller.h"
#include "benchhost.h"
#include "qtui/clockscreen.h"
#include "uisupport/pricelabel.h"
#include "engine/gatewaypeer.h"
#include "engine/enginegroup.h"
#include "latency.h"
#include "protocol/gatewayroutes.h"
#include "support/trafficencryption.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace std::chrono;
using namespace farbidder;
using namespace Qt::StringLiterals;

constexpr int kSamples = 2000;
const QByteArray kGatewayAddress = "127.0.40.1";
const QByteArray kBuyerAddress = "127.0.40.2";
const QString kRawAddress = u"127.0.40.3"_s;
const QByteArray kBuyer = "BUYER7";

// The encrypted status line as the gateway last wrote it, for the raw loopback beside it.
QByteArray lastStatusLine;

// Notes when the price has been painted. The widget paints inside the filter, so the moment is
// taken once its paint event is done.
class PaintClock : public QObject {
public:
    steady_clock::time_point painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || inside_)
            return false;
        inside_ = true;
        QCoreApplication::sendEvent(watched, event);
        inside_ = false;
        painted = steady_clock::now();
        return true;
    }

private:
    bool inside_ = false;
};

app::TKlokEnvironment BenchEnvironment(const QString& logs)
{
    app::TKlokEnvironment environment = app::TKlokEnvironment::System();
    environment.Engine.LogDirectory = logs;
    environment.NetworkInterface = kBuyerAddress;
    return environment;
}

// A status of a downward run on lot 12 at `price`, too slow to step by itself.
test::PartValues Status(int price)
{
    return {{"Mode", "2"},       {"Direction", "1"}, {"Price", QByteArray::number(price)},
            {"StepSize", "5"},   {"SalesType", "D"}, {"ClockSpeed", "100000000"},
            {"LotNumber", "12"}, {"Auction", "TAV"}};
}

void BM_StatusToPixels(benchmark::State& state)
{
    QTemporaryDir logs;
    qputenv("FARBIDDER_LOG_DIR", logs.path().toLocal8Bit());
    support::TQmxEncryption aes;
    test::GatewayPeer gateway(kGatewayAddress);
    gateway.manager.OnBeforeDataOut = [&aes](int, messaging::TQMXMessageStruc&, QByteArray& out) {
        out = aes.Encrypt(out);
        lastStatusLine = out;
    };
    gateway.manager.onrawdatain = [&aes](QByteArray& line) { line = aes.Decrypt(line); };
    if (!gateway.manager.OpenConnection(1)) {
        state.SkipWithError("the gateway does not listen");
        return;
    }

    serverdata::TdmAsta asta;
    app::TdmKlok klok(asta, BenchEnvironment(logs.path()));
    display::TfrmGUI screen(klok.Context());
    test::BenchHost host(klok);
    klok.SetHost(host);
    klok.SetScreen(screen);
    screen.resize(1024, 768);
    screen.show();

    // What the log-in leaves behind, then the central system's information on clock 1.
    klok.Login.OwnBuyerNetworkId = kBuyer;
    klok.Component().MasterNetworkId = kBuyer;
    klok.Component().RegisterLocalIdentity(kBuyer, protocol::TClockApplicationType::InternetBuyer);
    klok.Engine().MyBuyerClusterID = kBuyer;
    klok.LoggedIn = true;
    gateway.manager.NetworkInfo().RegisterApplication("2201GE01", "InternetBuyer", kBuyer,
                                                      kBuyerAddress, {}, 0, 0);
    klok.Component().OnClockInfoMulticast("VENGINE", "ALL", 1, "Criee de Kesta", "CDK1", false,
                                          kGatewayAddress, {}, false, "2201GE01", {});
    // The engine asks for the lot on the clock as soon as the line is up.
    if (!bench::PumpUntil([&] { return !gateway.received.isEmpty(); }) ||
        screen.GetActiveClock() != 1) {
        state.SkipWithError("the controller did not reach the gateway");
        return;
    }
    gateway.Send(engine::trigger::Status, kBuyer, Status(5000));
    if (!bench::PumpUntil([&] { return screen.ClockIsStarted(); })) {
        state.SkipWithError("the clock did not start");
        return;
    }

    PaintClock clock;
    screen.Widgets().LblPriceValue->installEventFilter(&clock);
    std::vector<double> micros;
    int price = 5000;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            price = price >= 9000 ? 2000 : price + 5;
            const auto start = steady_clock::now();
            gateway.Send(engine::trigger::Status, kBuyer, Status(price));
            if (!bench::PumpUntil([&] { return clock.painted > start; })) {
                state.SkipWithError("a status never reached the screen");
                return;
            }
            micros.push_back(duration<double, std::micro>(clock.painted - start).count());
        }
    }
    bench::ReportLatencies(state, micros);
    klok.Component().CloseAllConnections();
}

void BM_RawLoopbackOneWay(benchmark::State& state)
{
    if (lastStatusLine.isEmpty()) {
        state.SkipWithError("needs the status line of BM_StatusToPixels, which runs first");
        return;
    }
    const QByteArray line = lastStatusLine.endsWith('\r') ? lastStatusLine : lastStatusLine + '\r';
    bench::MeasureRawLoopbackOneWay(state, kRawAddress, protocol::kGatewayEnginePort, line,
                                    kSamples);
}

BENCHMARK(BM_StatusToPixels)->Iterations(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawLoopbackOneWay)->Iterations(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
