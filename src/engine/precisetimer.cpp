#include "engine/precisetimer.h"

#include <QObject>
#include <QTimerEvent>

namespace farbidder::engine {

namespace {

// A bare object timer: no signal hop between the expiry and the handler.
class PreciseTimer final : public QObject, public support::ITimer {
public:
    void Start(std::chrono::milliseconds interval) override
    {
        Stop();
        id_ = startTimer(interval, Qt::PreciseTimer);
    }
    void Stop() override
    {
        if (id_ != 0)
            killTimer(id_);
        id_ = 0;
    }
    bool IsActive() const override { return id_ != 0; }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == id_ && OnTimeout)
            OnTimeout();
    }

private:
    int id_ = 0;
};

} // namespace

support::TimerFactory PreciseTimerFactory()
{
    return [] { return std::make_unique<PreciseTimer>(); };
}

} // namespace farbidder::engine
