/*
 * Provides the production versions of the timer factory and the two clocks. The factory wraps a
 * QTimer, which repeats until stopped, and raises OnTimeout on each expiry.
 */
#include "support/timer.h"

#include <QTimer>

namespace farbidder::support {

namespace {

class QtTimer final : public ITimer {
public:
    QtTimer()
    {
        // The handler is looked up at every expiry, so OnTimeout may be set or changed after
        // Start. The connection ends when timer_ is destroyed with this object.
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

TimerFactory QtTimerFactory()
{
    return [] { return std::make_unique<QtTimer>(); };
}

SteadyClock SystemSteadyClock()
{
    return [] { return std::chrono::steady_clock::now(); };
}

Clock SystemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace farbidder::support
