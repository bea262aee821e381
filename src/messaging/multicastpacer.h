#pragma once

#include "support/timer.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace farbidder::messaging {

// Keeps two multicast datagrams of one manager at least the gap apart without ever holding the
// event loop: a datagram that comes too soon waits in a queue, in order, for a timer. Holding the
// loop instead would delay the local clock's steps and the buyer's key presses.
class MulticastPacer {
public:
    using Write = std::function<void()>;

    MulticastPacer(support::TimerFactory timers, support::SteadyClock clock,
                   std::chrono::milliseconds gap = std::chrono::milliseconds(60));

    // Writes now when the gap has passed and nothing waits, else after the datagrams before it.
    void Submit(Write write);
    std::size_t Waiting() const { return queue_.size(); }

private:
    void WriteNext();
    void ArmFor(std::chrono::steady_clock::time_point now);

    support::SteadyClock clock_;
    std::chrono::milliseconds gap_;
    std::unique_ptr<support::ITimer> timer_;
    std::deque<Write> queue_;
    std::chrono::steady_clock::time_point last_{};
    bool sentBefore_ = false;
};

} // namespace farbidder::messaging
