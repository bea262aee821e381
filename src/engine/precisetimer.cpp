#include "engine/precisetimer.h"

#include <QTimer>

namespace farbidder::engine {

namespace {

class PreciseTimer final : public support::ITimer {
public:
    PreciseTimer()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (OnTimeout)
                OnTimeout();
        });
    }
    void Start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

support::TimerFactory PreciseTimerFactory()
{
    return [] { return std::make_unique<PreciseTimer>(); };
}

} // namespace farbidder::engine
