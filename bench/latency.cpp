/*
 * Shared helpers for the latency benchmarks: PumpUntil runs the event loop until a condition
 * holds, ReportLatencies turns microsecond samples into percentile counters, and
 * MeasureRawLoopbackOneWay times one line across loopback TCP between a server and a client on the
 * same thread, with both helpers used inside it.
 */
#include "latency.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>

namespace farbidder::bench {

using namespace std::chrono;

// Checks the condition before each pass, so it returns true at once if it already holds, and false
// once a second has gone by without it.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto limit = steady_clock::now() + seconds(1);
    while (!done()) {
        if (steady_clock::now() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

void ReportLatencies(benchmark::State& state, std::vector<double> micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // Takes the index floor(p * n), clamped to the last sample: with 2000 samples, p99 is
    // micros[1980] and p99.9 is micros[1998].
    const auto at = [&](double p) {
        return micros[std::min(micros.size() - 1, static_cast<size_t>(p * double(micros.size())))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["samples"] = double(micros.size());
}

void MeasureRawLoopbackOneWay(benchmark::State& state, const QString& address, quint16 port,
                              const QByteArray& line, int samples)
{
    QTcpServer server;
    server.listen(QHostAddress(address), port);
    QTcpSocket client;
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    client.connectToHost(address, port);
    if (!PumpUntil([&] { return server.hasPendingConnections(); })) {
        state.SkipWithError("no loopback connection");
        return;
    }
    QTcpSocket* peer = server.nextPendingConnection();
    std::vector<double> micros;
    for (auto _ : state) {
        for (int i = 0; i < samples; ++i) {
            const auto start = steady_clock::now();
            client.write(line);
            client.flush();
            // Waits until the whole line has arrived, then reads exactly that many bytes, so the
            // next sample starts with an empty buffer.
            if (!PumpUntil([&] { return peer->bytesAvailable() >= line.size(); })) {
                state.SkipWithError("bytes were lost");
                return;
            }
            micros.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
            peer->read(line.size());
        }
    }
    ReportLatencies(state, micros);
}

} // namespace farbidder::bench
