// How many off-site buyers one gateway engine of the hall serves when every buyer reports its key
// state at every step, as the client does. The buyers are plain sockets on a thread of their own
// writing prepared, encrypted frames, so the hall's thread does only the hall's work: for each
// step we measure the time from the first report written to the last one handled by the gateway,
// and the CPU time the hall's thread spent meanwhile.

#include "engine/enginegroup.h"
#include "hall/hall.h"
#include "messaging/frames.h"
#include "protocol/clockcomponent.h"
#include "support/trafficencryption.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

using namespace farbidder;
using namespace std::chrono;

// Each step is padded to at least this period, "holds" compares the 90th percentile against it,
// and the manual iteration time counts steps at this length.
constexpr int kStepMs = 20;
// A run "holds" only when all of these steps were handled.
constexpr int kSteps = 100;
const QString kCentral = QStringLiteral("127.0.12.1");
const QString kGateway = QStringLiteral("127.0.12.2");
// Every buyer socket binds to this local address, and the login reports it as the buyer's
// IPAddress.
const QString kCrowdAddress = QStringLiteral("127.0.12.9");

// Pads the number to four digits, e.g. 7 gives "BENCH0007". Larger numbers are not cut, so 12345
// gives "BENCH12345". BenchConfig and FrameMaker both use it, so the frames' ids match the hall's
// buyers.
QByteArray BuyerId(int i)
{
    return "BENCH" + QByteArray::number(i).rightJustified(4, '0');
}

// The calling thread's CPU time in milliseconds; t starts zeroed, so the figure is 0 if
// clock_gettime fills nothing.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The frames one buyer writes, encrypted and ended by CR as the client's TCP line carries them.
struct BuyerFrames {
    // Both lines are joined, so the buyer writes them in one write once connected to the central.
    QByteArray centralJoinAndLogin;
    QByteArray gatewayJoin;
    QByteArray report;
};

// Encodes the frames of one buyer at a time from message definitions loaded with the Marvo
// protocol structure.
class FrameMaker {
public:
    FrameMaker()
    {
        messages_.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
        messages_.Loaded();
        engine::RegisterOmhoogDraaiGroup(messages_, {});
    }

    BuyerFrames For(int i)
    {
        const QByteArray id = BuyerId(i);
        BuyerFrames frames;
        frames.centralJoinAndLogin = Line(Internal("_UCI", id)) + Line(Login(id));
        frames.gatewayJoin = Line(Internal("_UCI", id));
        frames.report = Line(Report(id));
        return frames;
    }

private:
    // A linear search of every group by message name; it throws with the name if none matches. The
    // reference is to the shared definition, so part values set by Login or Report stay on it
    // until the next call fills them again.
    messaging::TQMXMessagesCollectionItem& Definition(const char* name)
    {
        for (const auto& group : messages_.MessageGroups()) {
            for (const auto& message : group->Messages) {
                if (message->name() == name)
                    return *message;
            }
        }
        throw std::runtime_error(name);
    }

    // Encodes the definition's current part values under its trigger into a fresh message.
    messaging::TQMXMessageStruc Encoded(messaging::TQMXMessagesCollectionItem& definition)
    {
        messaging::TQMXMessageStruc msg;
        messages_.EncodeMessage(messages_.FindGroupOfTrigger(definition.Trigger),
                                definition.Trigger, msg);
        return msg;
    }

    // Not encoded from a definition: just a trigger and a body. For "_UCI" the body is the buyer
    // id.
    static messaging::TQMXMessageStruc Internal(const char* trigger, const QByteArray& body)
    {
        messaging::TQMXMessageStruc msg;
        msg.Trigger = trigger;
        msg.Body = body;
        return msg;
    }

    messaging::TQMXMessageStruc Login(const QByteArray& id)
    {
        auto& login = Definition("FarbidderLogin");
        const auto part = [&](const char* name) -> auto&
        {
            return login.messageparts.PartByName(name);
        };
        part("IsSlaveClock").SetAsBoolean(false);
        part("ClusterId").SetAsString(id);
        part("Version").SetAsInteger(1040300);
        // The same password that BenchConfig gives every buyer.
        part("PassWord").SetAsString("PW");
        part("HasAudio").SetAsBoolean(false);
        part("IsForwarded").SetAsBoolean(false);
        part("InternetBuyer").SetAsBoolean(true);
        part("IPAddress").SetAsString(kCrowdAddress.toLatin1());
        return Encoded(login);
    }

    messaging::TQMXMessageStruc Report(const QByteArray& id)
    {
        auto& report = Definition("OmhoogDraaiBevestiging");
        const auto part = [&](const char* name) -> auto&
        {
            return report.messageparts.PartByName(name);
        };
        part("SenderID").SetAsString(id);
        part("Auction").SetAsString("TAV");
        part("BuyerID").SetAsString(id);
        // A report with ButtonPress 0, the key state sent at every step, not a press.
        part("ButtonPress").SetAsInteger(0);
        part("Prijs").SetAsInteger(1000);
        part("ReleaseTime").SetAsInteger(0);
        part("MsgIdentification").SetAsString("D1200001000");
        part("InitieleKoop").SetAsBoolean(false);
        part("TotalBuyers").SetAsInteger(0);
        return Encoded(report);
    }

    QByteArray Line(const messaging::TQMXMessageStruc& msg)
    {
        const messaging::FrameFormat plain{messaging::TQMXProtocolstructure::psMarvo, ';', false,
                                           false};
        // A frame with ';' as separator and no extra fields, encrypted, then ended by CR.
        return cipher_.Encrypt(messaging::BuildFrame(plain, {}, msg, -1)) + '\r';
    }

    protocol::TVILOSqErLo messages_;
    support::TQmxEncryption cipher_;
};

// The buyers' side, living on its own thread: two lines per buyer, what arrives is read and
// dropped.
class Crowd : public QObject {
public:
    explicit Crowd(std::vector<BuyerFrames> frames) : frames_(std::move(frames)) {}

    // Opens one socket per buyer, in the order of frames_, all bound to the crowd address.
    // Arriving bytes are read and dropped. On connect, the socket sends the member that first
    // points at, captured by value. Through onCrowd this runs on the crowd's thread, so the
    // sockets belong to that thread.
    void Connect(const QString& to, quint16 port, std::vector<std::unique_ptr<QTcpSocket>>& lines,
                 QByteArray BuyerFrames::*first)
    {
        for (const BuyerFrames& buyer : frames_) {
            auto& line = lines.emplace_back(std::make_unique<QTcpSocket>());
            QTcpSocket* socket = line.get();
            socket->bind(QHostAddress(kCrowdAddress));
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(socket, &QTcpSocket::connected, socket, [socket, bytes = buyer.*first] {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                socket->write(bytes);
            });
            socket->connectToHost(to, port);
        }
    }
    void JoinCentral() { Connect(kCentral, 8527, central_, &BuyerFrames::centralJoinAndLogin); }
    void JoinGateway() { Connect(kGateway, 8528, gateway_, &BuyerFrames::gatewayJoin); }
    // gateway_[i] was opened for frames_[i], so each line sends its own buyer's report; the flush
    // pushes it out without waiting for the event loop.
    void Report()
    {
        for (size_t i = 0; i < gateway_.size(); ++i) {
            gateway_[i]->write(frames_[i].report);
            gateway_[i]->flush();
        }
    }
    // Destroys the sockets, which closes them; it is called on the crowd's thread before that
    // thread stops.
    void Close()
    {
        central_.clear();
        gateway_.clear();
    }

private:
    std::vector<BuyerFrames> frames_;
    std::vector<std::unique_ptr<QTcpSocket>> central_;
    std::vector<std::unique_ptr<QTcpSocket>> gateway_;
};

// Pumps the calling thread's events in slices of at most 5 ms. The condition is checked first, so
// a condition that already holds returns true without pumping.
bool PumpUntil(const std::function<bool()>& done, milliseconds limit)
{
    const auto end = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The default hall with every address in 127.0.12.x, no floor, and its buyer list replaced by
// buyers 1..N with the ids and password the frames carry.
hall::THallConfig BenchConfig(int buyers)
{
    hall::THallConfig config = hall::DefaultHallConfig();
    config.Central.Address = kCentral;
    config.Gateways[0].Address = kGateway;
    config.Gateways[1].Address = QStringLiteral("127.0.12.3");
    config.DataServer.Address = QStringLiteral("127.0.12.4");
    config.Lists.Address = QStringLiteral("127.0.12.5");
    config.Floor.Count = 0;
    config.Buyers.clear();
    for (int i = 1; i <= buyers; ++i) {
        hall::THallBuyer buyer;
        buyer.NetworkId = BuyerId(i);
        buyer.Password = "PW";
        buyer.BuyCode = QByteArray::number(i);
        buyer.NameShort = "BENCH";
        config.Buyers.append(buyer);
    }
    return config;
}

void GatewayCapacity(benchmark::State& state)
{
    const int buyers = int(state.range(0));
    hall::THall hall(BenchConfig(buyers));
    hall.Log().ToStandardOutput = false;
    QString error;
    if (!hall.Start(error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }

    FrameMaker maker;
    std::vector<BuyerFrames> frames;
    for (int i = 1; i <= buyers; ++i)
        frames.push_back(maker.For(i));
    QThread thread;
    auto* crowd = new Crowd(std::move(frames));
    crowd->moveToThread(&thread);
    thread.start();
    // Runs work on the crowd's thread and waits for it to finish, so the next step sees the
    // sockets created or closed.
    const auto onCrowd = [crowd](auto&& work) {
        QMetaObject::invokeMethod(crowd, work, Qt::BlockingQueuedConnection);
    };

    long handled = 0;
    messaging::TQMXMessagesCollectionItem* report =
        hall.Gateway(1)->Server().Component().FindMessageInGroups(engine::trigger::Bevestiging);
    // Wraps the gateway's handler for key reports: it keeps the original work and then counts. The
    // count runs across all steps, so step s is done at s * buyers; with 500 buyers, step 3 waits
    // for 1500.
    auto original = report->Ontrigger;
    report->Ontrigger = [&handled, original](auto&&... arguments) {
        original(std::forward<decltype(arguments)>(arguments)...);
        ++handled;
    };

    onCrowd([crowd] { crowd->JoinCentral(); });
    const bool loggedIn =
        PumpUntil([&] { return hall.Central().LoggedIn().size() == buyers; }, seconds(60));
    onCrowd([crowd] { crowd->JoinGateway(); });
    const bool joined =
        PumpUntil([&] { return hall.Gateway(1)->Server().Joined().size() == buyers; }, seconds(60));
    if (!loggedIn || !joined) {
        state.SkipWithError("the buyers did not all log in and join the gateway");
    } else {
        std::vector<double> stepMs;
        std::vector<double> cpuMs;
        for (auto _ : state) {
            for (int step = 1; step <= kSteps; ++step) {
                const auto start = steady_clock::now();
                const double cpuStart = ThreadCpuMs();
                // Queued without waiting, because the crowd lives on the other thread; this thread
                // then pumps the hall's events while the reports arrive.
                QMetaObject::invokeMethod(crowd, [crowd] { crowd->Report(); });
                // A step not handled within 5 s ends the run; steps_handled shows how far it got,
                // and holds stays 0.
                if (!PumpUntil([&] { return handled >= long(step) * buyers; }, seconds(5)))
                    break;
                stepMs.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
                cpuMs.push_back(ThreadCpuMs() - cpuStart);
                // Pads the step to its 20 ms period; a step that already took longer moves on at
                // once.
                PumpUntil([&] { return steady_clock::now() >= start + milliseconds(kStepMs); },
                          milliseconds(kStepMs));
            }
            // Counts the handled steps at 20 ms each: 100 steps give 2 s.
            state.SetIterationTime(double(stepMs.size()) * kStepMs / 1000.0);
        }
        std::sort(stepMs.begin(), stepMs.end());
        // Index floor(p * n), clamped: with 100 steps, at(0.9) is stepMs[90], the 91st shortest.
        const auto at = [&](double p) {
            return stepMs.empty()
                       ? 0.0
                       : stepMs[std::min(stepMs.size() - 1, size_t(p * double(stepMs.size())))];
        };
        double cpu = 0;
        for (const double c : cpuMs)
            cpu += c;
        state.counters["steps_handled"] = double(stepMs.size());
        state.counters["step_p50_ms"] = at(0.5);
        state.counters["step_p90_ms"] = at(0.9);
        state.counters["step_p99_ms"] = at(0.99);
        state.counters["step_max_ms"] = stepMs.empty() ? 0.0 : stepMs.back();
        // The hall thread's CPU time averaged over the handled steps.
        state.counters["hall_cpu_ms_per_step"] = cpuMs.empty() ? 0.0 : cpu / double(cpuMs.size());
        // This machine stops for tens of milliseconds about once a second, whatever runs on it
        // (docs/performance.md), so a step "holds" when nine in ten are handled within it.
        state.counters["holds"] = stepMs.size() == size_t(kSteps) && at(0.9) < kStepMs ? 1 : 0;
    }
    // Teardown order: close the sockets on the crowd's thread, stop that thread, delete the crowd
    // only once its thread has finished, then stop the hall.
    onCrowd([crowd] { crowd->Close(); });
    thread.quit();
    thread.wait();
    delete crowd;
    hall.Stop();
}

// Argument values are buyer counts; time is the manual step time set above.
BENCHMARK(GatewayCapacity)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(1500)
    ->Arg(2000)
    ->Arg(3000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
