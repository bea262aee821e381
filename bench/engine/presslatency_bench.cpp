// Press to wire: from a key event delivered to the application to the encrypted confirmation
// read and decoded by the gateway on loopback TCP, through the buy key, the engine, the message
// manager and the traffic encryption. Beside it the raw loopback TCP one-way latency of the
// same encrypted bytes between two sockets of the same event loop, so what the client adds can
// be told from what the loopback and the event loop cost.

#include "devices/buykey.h"
#include "engine/buykeyvalues.h"
#include "engine/gatewaypeer.h"
#include "engine/clockengine.h"
#include "engine/enginegroup.h"
#include "latency.h"
#include "support/trafficencryption.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace std::chrono;
using namespace farbidder;
using bench::PumpUntil;
using bench::ReportLatencies;
using test::GatewayPeer;

constexpr int kSamples = 2000;

void Encrypt(messaging::TQMXMessageManager& manager, support::TQmxEncryption& aes)
{
    manager.OnBeforeDataOut = [&aes](int, messaging::TQMXMessageStruc&, QByteArray& out) {
        out = aes.Encrypt(out);
    };
    manager.onrawdatain = [&aes](QByteArray& line) { line = aes.Decrypt(line); };
}

// The off-site buyer of the measurements: its manager with the traffic encryption, its clock
// engine holding the buy key, and a window that receives the key events.
struct PressingBuyer {
    PressingBuyer(const QByteArray& gatewayAddress, const QByteArray& buyerAddress)
    {
        test::SetUpBuyer(manager, gatewayAddress, buyerAddress);
        Encrypt(manager, aes);
        engine::TEngineEnvironment environment = engine::TEngineEnvironment::System();
        environment.LogDirectory = logs.path();
        clock = std::make_unique<engine::TOmhoogDraaiEngine>(environment);
        clock->LinkMessageManager(manager, engine::TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
        clock->AddGatewayRoute(test::kGatewayConnection, "InternetBuyer", "GEngine");
        devices::InstallBuyKey();
        window.show();
    }
    // Sends a press of the space bar and returns the moment it was sent.
    steady_clock::time_point Press()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        const auto start = steady_clock::now();
        QCoreApplication::sendEvent(&window, &press);
        return start;
    }
    void Release()
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(&window, &release);
    }

    support::TQmxEncryption aes;
    messaging::TQMXMessageManager manager;
    QTemporaryDir logs;
    std::unique_ptr<engine::TOmhoogDraaiEngine> clock;
    QWindow window;
};

// A downward run too slow to step during the measurement: every report is a press.
void StartSlowDownwardRun(GatewayPeer& gateway)
{
    gateway.Send(engine::trigger::Status, "BUYER7",
                 {{"Mode", "2"},
                  {"Direction", "1"},
                  {"Price", "100000"},
                  {"SalesType", "X"},
                  {"ClockSpeed", "100000000"},
                  {"LotNumber", "12"}});
}

// The bytes of a press as they travel, for the raw loopback beside it.
QByteArray RawLine(support::TQmxEncryption& aes)
{
    return aes.Encrypt("\x01ODB\x02"
                       "BUYER7;TAV;;1;100000;0;D1200100000;T;1;\x03X") +
           '\r';
}

void BM_PressToWire(benchmark::State& state)
{
    const QByteArray gatewayAddress = "127.0.6.30";
    const QByteArray buyerAddress = "127.0.6.31";
    support::TQmxEncryption aes;
    GatewayPeer gateway(gatewayAddress);
    Encrypt(gateway.manager, aes);
    PressingBuyer buyer(gatewayAddress, buyerAddress);
    if (!test::LinkBuyer(buyer.manager, gateway, gatewayAddress, buyerAddress)) {
        state.SkipWithError("the buyer did not reach the gateway");
        return;
    }
    StartSlowDownwardRun(gateway);
    if (!PumpUntil([&] { return buyer.clock->ClockRunning(); })) {
        state.SkipWithError("the clock did not start");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            const qsizetype before = gateway.received.size();
            const auto start = buyer.Press();
            if (!PumpUntil([&] { return gateway.received.size() > before; })) {
                state.SkipWithError("a confirmation was lost");
                return;
            }
            micros.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
            buyer.Release();
        }
    }
    ReportLatencies(state, micros);
}

void BM_RawLoopbackOneWay(benchmark::State& state)
{
    support::TQmxEncryption aes;
    bench::MeasureRawLoopbackOneWay(state, QStringLiteral("127.0.6.32"), test::kGatewayPort,
                                    RawLine(aes), kSamples);
}

// ---- the gateway in a process of its own, as it is in the hall ----
// The child prints the monotonic time (the same clock in every process) at which it has decoded
// each press, or read each raw line; the parent takes the difference to its own start time.

const QByteArray kChildGateway = "127.0.6.33";
const QByteArray kChildBuyer = "127.0.6.34";
const QString kChildRaw = QStringLiteral("127.0.6.35");

qint64 Nanoseconds(steady_clock::time_point when = steady_clock::now())
{
    return duration_cast<nanoseconds>(when.time_since_epoch()).count();
}

void PrintTime(qint64 when)
{
    std::printf("%lld\n", static_cast<long long>(when));
    std::fflush(stdout);
}

int RunGatewayChild()
{
    support::TQmxEncryption aes;
    GatewayPeer gateway(kChildGateway);
    Encrypt(gateway.manager, aes);
    if (!gateway.manager.OpenConnection(1))
        return 1;
    gateway.manager.NetworkInfo().RegisterApplication("2201GE01", "InternetBuyer", "BUYER7",
                                                      kChildBuyer, {}, 0, 0);
    messaging::TQMXMessagesCollectionItem* report =
        gateway.manager.FindMessageInGroups(engine::trigger::Bevestiging);
    report->Ontrigger = [](int, const QByteArray&, const QByteArray&,
                           messaging::TQMXMessagePartsCollection& parts, const QByteArray&,
                           const QByteArray&, int) {
        const qint64 when = Nanoseconds();
        if (parts.PartByName("ButtonPress").AsInteger() != 0)
            PrintTime(when);
    };
    gateway.manager.OnNewUdpunicastConnection =
        [&gateway](int, const QByteArray&, const QByteArray&) { StartSlowDownwardRun(gateway); };
    QTcpServer raw;
    if (!raw.listen(QHostAddress(kChildRaw), test::kGatewayPort))
        return 1;
    QObject::connect(&raw, &QTcpServer::newConnection, [&raw] {
        QTcpSocket* peer = raw.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [peer] {
            const qint64 when = Nanoseconds();
            if (peer->readAll().endsWith('\r'))
                PrintTime(when);
        });
    });
    PrintTime(0); // ready
    return QCoreApplication::exec();
}

// The child's next time stamp; -1 when none comes within a second.
qint64 NextChildTime(QProcess& child)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(1000))
            return -1;
    }
    return child.readLine().trimmed().toLongLong();
}

bool StartChild(QProcess& child)
{
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gateway-child")});
    return child.waitForStarted() && NextChildTime(child) == 0;
}

void BM_PressToWireAcrossProcesses(benchmark::State& state)
{
    QProcess child;
    if (!StartChild(child)) {
        state.SkipWithError("the gateway process did not start");
        return;
    }
    PressingBuyer buyer(kChildGateway, kChildBuyer);
    buyer.manager.NetworkInfo().RegisterApplication("BUYER7", "GEngine", "2201GE01", kChildGateway,
                                                    {}, 0, 0);
    buyer.manager.NetworkInfo().LinkApplication(false, "BUYER7", "GEngine", "2201GE01");
    if (!PumpUntil([&] { return buyer.clock->ClockRunning(); })) {
        state.SkipWithError("the clock did not start");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            const qint64 start = Nanoseconds(buyer.Press());
            const qint64 decoded = NextChildTime(child);
            if (decoded < 0) {
                state.SkipWithError("a confirmation was lost");
                return;
            }
            micros.push_back(double(decoded - start) / 1000.0);
            buyer.Release();
            QCoreApplication::processEvents();
        }
    }
    ReportLatencies(state, micros);
    child.kill();
    child.waitForFinished();
}

void BM_RawLoopbackAcrossProcesses(benchmark::State& state)
{
    QProcess child;
    if (!StartChild(child)) {
        state.SkipWithError("the gateway process did not start");
        return;
    }
    support::TQmxEncryption aes;
    const QByteArray line = RawLine(aes);
    QTcpSocket client;
    client.connectToHost(kChildRaw, test::kGatewayPort);
    if (!client.waitForConnected(1000)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    std::vector<double> micros;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            const qint64 start = Nanoseconds();
            client.write(line);
            client.flush();
            const qint64 read = NextChildTime(child);
            if (read < 0) {
                state.SkipWithError("bytes were lost");
                return;
            }
            micros.push_back(double(read - start) / 1000.0);
        }
    }
    ReportLatencies(state, micros);
    child.kill();
    child.waitForFinished();
}

BENCHMARK(BM_PressToWire)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLoopbackOneWay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressToWireAcrossProcesses)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLoopbackAcrossProcesses)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--gateway-child") == 0)
        return RunGatewayChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
