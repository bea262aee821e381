#pragma once

// What the latency benchmarks share: pumping the loop until something arrived, the counters of
// a set of samples, and the raw loopback one-way time of a line, the floor any path over TCP
// on this machine stands on.
#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

namespace farbidder::bench {

// Pumps the event loop until the condition holds; false after a second without it.
bool PumpUntil(const std::function<bool()>& done);

// The median, p99 and p99.9 of the samples, in microseconds, as the benchmark's counters.
void ReportLatencies(benchmark::State& state, std::vector<double> micros);

// `samples` times: `line` written by one TCP socket on `address`:`port` and read whole by its
// peer in the same event loop; the one-way times as counters.
void MeasureRawLoopbackOneWay(benchmark::State& state, const QString& address, quint16 port,
                              const QByteArray& line, int samples);

} // namespace farbidder::bench
