// How long a hostile peer can hold the event loop of a TCP server, and what a flooding line keeps
// once it has gone. A well-behaved peer on a thread of its own asks the server's manager a
// check-alive every millisecond and times the answer: the longest round trip while another line
// floods is the loop's longest stall, beside the round trips of a quiet run. The flooding lines
// write from threads of their own too, so the server's thread does only the manager's work.

#include "messaging/frames.h"
#include "messaging/messagemanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace farbidder;
using namespace std::chrono;

constexpr char kServer[] = "127.0.73.100";
constexpr int kPort = 8001;
constexpr auto kPlain = messaging::TQMXProtocolstructure::psMarvo;

QByteArray Line(const QByteArray& trigger, const QByteArray& body)
{
    messaging::TQMXMessageStruc msg;
    msg.Trigger = trigger;
    msg.Body = body;
    return messaging::BuildFrame({kPlain, ';', false, false}, {}, msg, -1) + '\r';
}

int Connect(const char* from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(kPort);
    ::inet_pton(AF_INET, kServer, &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Bytes of the heap in use, as the allocator counts them.
double HeapKiB()
{
    return double(mallinfo2().uordblks) / 1024.0;
}

// The server: the manager of a central system with one TCP line per peer, as the hall runs it.
struct Server {
    Server()
    {
        manager.Protocolstructure = kPlain;
        manager.SetMessageDelimiter(';');
        manager.MasterNetworkId = "CENTRAL";
        messaging::TQMXNetworkInfo& own = manager.NetworkInfo().Add();
        own.Networkid = "CENTRAL";
        own.Applicationtype = "Central";
        line = &manager.Connections().Add();
        line->SetName("Buyers");
        line->ConnectionID = 1;
        line->ConnectionType = messaging::TQMXConnectiontype::ctTCPServer;
        line->NetworkAddress = kServer;
        line->NetworkPort = kPort;
        manager.OpenConnection(1);
    }
    messaging::TQMXMessageManager manager;
    messaging::TQMXConnectionInfo* line = nullptr;
};

// The well-behaved peer: a check-alive, its answer, a millisecond's pause, again.
class Prober {
public:
    void Start()
    {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop()
    {
        stop_ = true;
        thread_.join();
    }
    // Round trips since the last call, in milliseconds.
    std::vector<double> Take()
    {
        std::vector<double> taken;
        const std::lock_guard lock(mutex_);
        taken.swap(rtts_);
        return taken;
    }
    std::atomic<bool> joined{false};

private:
    void Run()
    {
        const int fd = Connect("127.0.73.101");
        if (fd < 0 || !WriteAll(fd, Line("_UCI", "PROBE;")) || !Await(fd))
            return;
        joined = true;
        const QByteArray ask = Line("_CA", "CENTRAL;0;");
        while (!stop_) {
            const auto sent = steady_clock::now();
            if (!WriteAll(fd, ask) || !Await(fd))
                break;
            const double rtt = duration<double, std::milli>(steady_clock::now() - sent).count();
            {
                const std::lock_guard lock(mutex_);
                rtts_.push_back(rtt);
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        ::close(fd);
    }
    // Reads until one whole frame has come.
    bool Await(int fd)
    {
        char buffer[4096];
        while (answers_ == 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            lines_.Feed(QByteArrayView(buffer, n), [this](QByteArray& line) {
                answers_ += messaging::CutTcpLine(input_, line, kPlain).frames.size();
            });
        }
        --answers_;
        return true;
    }
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<double> rtts_;
    messaging::LineAssembler lines_;
    messaging::StreamInput input_;
    qsizetype answers_ = 0;
};

void Pump(milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename Done> bool PumpUntil(Done done, milliseconds limit = milliseconds(20000))
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void Report(benchmark::State& state, std::vector<double> rtts)
{
    std::sort(rtts.begin(), rtts.end());
    if (rtts.empty())
        return;
    state.counters["round_trips"] = double(rtts.size());
    state.counters["median_ms"] = rtts[rtts.size() / 2];
    state.counters["longest_ms"] = rtts.back();
}

// A hostile line writes `flood` from a thread of its own while the loop serves everybody; the line
// stays open until the server has taken it all, so its memory is measured open and after it
// closed. Without a flood the round trips of the quiet run are reported.
void RunWithFlood(benchmark::State& state, const QByteArray& flood)
{
    Server server;
    Prober prober;
    prober.Start();
    PumpUntil([&] { return prober.joined.load(); });
    Pump(milliseconds(200));
    prober.Take();

    const double heapBefore = HeapKiB();
    std::atomic<bool> written{false};
    std::atomic<bool> close{false};
    std::thread flooder([&] {
        const int fd = Connect("127.0.73.102");
        if (fd >= 0)
            WriteAll(fd, flood);
        written = true;
        while (!close)
            std::this_thread::sleep_for(milliseconds(1));
        if (fd >= 0)
            ::close(fd);
    });
    PumpUntil([&] { return written.load(); });
    Pump(milliseconds(300)); // what the flooder wrote last is taken too
    const std::vector<double> during = flood.isEmpty() ? std::vector<double>{} : prober.Take();
    const double heapOpen = HeapKiB();
    close = true;
    flooder.join();
    PumpUntil([&] { return server.line->AcceptedClients.Count() == 1; });
    Pump(milliseconds(100));
    const double heapClosed = HeapKiB();
    std::vector<double> quiet = prober.Take();
    prober.Stop();

    Report(state, flood.isEmpty() ? quiet : during);
    state.counters["heap_line_open_KiB"] = heapOpen - heapBefore;
    state.counters["heap_after_close_KiB"] = heapClosed - heapBefore;
    state.counters["remote_hosts_left"] = server.line->RemoteHosts.Count();
}

void BM_QuietLoop(benchmark::State& state)
{
    for (auto _ : state)
        RunWithFlood(state, {});
}

// One unfinished frame, then bare line ends: 256 KiB of them, four times over.
void BM_UnfinishedFrameThenLineEnds(benchmark::State& state)
{
    QByteArray flood;
    for (int i = 0; i < 4; ++i)
        flood += "\x01Li\x02"
                 "7;unfinished;" +
                 QByteArray(256 * 1024, '\r');
    for (auto _ : state)
        RunWithFlood(state, flood);
}

// 20,000 joins under made-up names on one line.
void BM_JoinFlood(benchmark::State& state)
{
    QByteArray flood = Line("_UCI", "FLOODER;");
    for (int i = 0; i < 20000; ++i)
        flood += Line("_UCI", "FAKE" + QByteArray::number(i) + ';');
    for (auto _ : state)
        RunWithFlood(state, flood);
}

BENCHMARK(BM_QuietLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnfinishedFrameThenLineEnds)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_JoinFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
