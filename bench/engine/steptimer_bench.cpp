// Accuracy of the clock's step timer on the real clock and Qt's event loop: 1000 steps at the
// clock speeds the auctions use, once on an idle loop and once with the loop stalled for 50 ms
// every 100 steps. Reported as counters: interval error (how far each step is from one period
// after the previous one), lateness (how far each step is behind its place on the grid
// start + n * period), the drift of the last step, and steps lost (due but never handled by the
// end). A plain thread sleeping until each step's time shows what the machine itself allows.

#include "engine/precisetimer.h"
#include "engine/steptimer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono;
using farbidder::engine::TStepTimer;

constexpr int kSteps = 1000;

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// The counters of one run of steps.
void Report(benchmark::State& state, milliseconds period, steady_clock::time_point start,
            steady_clock::time_point end, const std::vector<steady_clock::time_point>& ticks)
{
    std::vector<double> errors;
    std::vector<double> lateness;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const duration<double, std::milli> late = ticks[i] - (start + period * (i + 1));
        lateness.push_back(late.count());
        if (i == 0)
            continue;
        const duration<double, std::milli> interval = ticks[i] - ticks[i - 1];
        errors.push_back(std::abs(interval.count() - double(period.count())));
    }
    const duration<double, std::milli> drift = ticks.back() - (start + period * kSteps);
    const auto due = (end - start) / period;
    state.counters["interval_err_p50_ms"] = Percentile(errors, 0.50);
    state.counters["interval_err_p99_ms"] = Percentile(errors, 0.99);
    state.counters["interval_err_max_ms"] = Percentile(errors, 1.0);
    state.counters["late_p50_ms"] = Percentile(lateness, 0.50);
    state.counters["late_p99_ms"] = Percentile(lateness, 0.99);
    state.counters["drift_ms"] = drift.count();
    state.counters["lost_steps"] = double(due - std::int64_t(ticks.size()));
}

void RunSteps(benchmark::State& state, bool stalls)
{
    const milliseconds period(state.range(0));
    for (auto _ : state) {
        TStepTimer timer(farbidder::engine::PreciseTimerFactory(),
                         farbidder::support::SystemSteadyClock());
        timer.SetPeriod(period);
        std::vector<steady_clock::time_point> ticks;
        ticks.reserve(kSteps);
        QEventLoop loop;
        timer.OnTick = [&] {
            ticks.push_back(steady_clock::now());
            // A step that keeps the loop busy, the way a long repaint or a burst of messages does.
            if (stalls && ticks.size() % 100 == 0 && ticks.size() < kSteps)
                std::this_thread::sleep_for(milliseconds(50));
            if (ticks.size() == kSteps)
                loop.quit();
        };
        const steady_clock::time_point start = steady_clock::now();
        timer.Enable();
        loop.exec();
        const steady_clock::time_point end = steady_clock::now();
        timer.Disable();
        Report(state, period, start, end, ticks);
    }
}

// What the machine itself allows: a thread that sleeps until each step's time, no event loop.
void BM_SleepUntilBaseline(benchmark::State& state)
{
    const milliseconds period(state.range(0));
    for (auto _ : state) {
        std::vector<steady_clock::time_point> ticks;
        ticks.reserve(kSteps);
        const steady_clock::time_point start = steady_clock::now();
        for (int n = 1; n <= kSteps; ++n) {
            std::this_thread::sleep_until(start + period * n);
            ticks.push_back(steady_clock::now());
        }
        Report(state, period, start, steady_clock::now(), ticks);
    }
}

void BM_StepTimerIdle(benchmark::State& state)
{
    RunSteps(state, false);
}
void BM_StepTimerWithStalls(benchmark::State& state)
{
    RunSteps(state, true);
}

BENCHMARK(BM_StepTimerIdle)->Arg(20)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepUntilBaseline)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepTimerWithStalls)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
