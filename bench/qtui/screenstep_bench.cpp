// What one clock step costs the clock screen: the clock-screen logic passes a new price
// (ShowClockPrice) and the event loop repaints what changed, on the offscreen platform. Beside
// it a lone QLabel of the price's size, font and colours, drawn by Qt as any label is, that gets
// the same new text and repaints. Two ways: steps back to back (time per step), and 500 steps
// paced at the clock's 20 ms after 100 steps of warming up: the thread's CPU time of each step
// with its repaint (median, p99), the process's CPU time per step with the wake-ups, and the
// share of one core it keeps busy, beside an event loop that only runs the 20 ms timer.

#include "qtui/clockscreen.h"
#include "client/clockscreenlogic.h"
#include "uisupport/pricelabel.h"
#include "runninglot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using farbidder::display::TfrmGUI;
using farbidder::display::TfrmKloklogic;
using farbidder::display::TKlokSchermContext;

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// A price that changes at every step, as a running clock's does.
class Prices {
public:
    int Next()
    {
        price_ = price_ >= 9000 ? 1000 : price_ + 5;
        return price_;
    }

private:
    int price_ = 1000;
};

// The clock screen, shown in a running lot.
struct Screen {
    Screen(int width, int height)
    {
        farbidder::test::FollowClockOne(context);
        screen.resize(width, height);
        screen.show();
        farbidder::test::ShowRunningLot(screen);
        QApplication::processEvents();
    }
    void Step() { logic.ShowClockPrice(1, prices.Next(), 5); }

    TKlokSchermContext context;
    TfrmGUI screen{context};
    TfrmKloklogic logic{context, screen};
    Prices prices;
};

// A lone label with the price's size, font and colours.
struct Baseline {
    Baseline(int width, int height)
    {
        const Screen reference(width, height);
        const QWidget& price = *reference.screen.Widgets().LblPriceValue;
        label.setFont(price.font());
        label.setPalette(price.palette());
        label.setAutoFillBackground(true);
        label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label.resize(price.size());
        label.show();
        QApplication::processEvents();
    }
    void Step()
    {
        const int price = prices.Next();
        label.setText(QString::number(price / 100) + u'.' +
                      QString::number(price % 100).rightJustified(2, u'0'));
    }

    QLabel label;
    Prices prices;
};

template <typename Subject> void BackToBack(benchmark::State& state)
{
    Subject subject(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        subject.Step();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int kWarmUpSteps = 100;
constexpr int kPacedSteps = 500;

// Steps on a 20 ms precise timer; `step` runs at each (nothing for the idle loop), and its
// repaint at once, so that the CPU time of the step and its repaint can be told apart from the
// cost of waking up.
void Paced(benchmark::State& state, const std::function<void()>& step)
{
    for (int warmUp = 0; step && warmUp < kWarmUpSteps; ++warmUp) {
        step();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(20);
        QEventLoop loop;
        std::vector<double> stepCpu;
        stepCpu.reserve(kPacedSteps);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            if (step) {
                step();
                QApplication::processEvents();
            }
            stepCpu.push_back(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before);
            if (stepCpu.size() == kPacedSteps)
                loop.quit();
        });
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        timer.start();
        loop.exec();
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
        state.counters["step_cpu_p50_us"] = Percentile(stepCpu, 0.50) * 1e6;
        state.counters["step_cpu_p99_us"] = Percentile(stepCpu, 0.99) * 1e6;
        state.counters["process_cpu_per_step_us"] = cpu / kPacedSteps * 1e6;
        state.counters["core_busy_pct"] = cpu / elapsed * 100.0;
    }
}

template <typename Subject> void PacedSteps(benchmark::State& state)
{
    Subject subject(1024, 768);
    Paced(state, [&] { subject.Step(); });
}

void PacedIdleLoop(benchmark::State& state)
{
    Paced(state, nullptr);
}

BENCHMARK(BackToBack<Screen>)->Name("BM_ScreenStep")->Args({1024, 768})->Args({1920, 1080});
BENCHMARK(BackToBack<Baseline>)->Name("BM_LabelStep")->Args({1024, 768})->Args({1920, 1080});
BENCHMARK(PacedSteps<Screen>)->Name("BM_ScreenPaced20ms")->Iterations(1)->UseRealTime();
BENCHMARK(PacedSteps<Baseline>)->Name("BM_LabelPaced20ms")->Iterations(1)->UseRealTime();
BENCHMARK(PacedIdleLoop)->Name("BM_IdleLoopPaced20ms")->Iterations(1)->UseRealTime();

} // namespace
