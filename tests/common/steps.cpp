/*
 * Runs a TSteps list by polling the current step's condition every 10 ms and posting its action to
 * the event loop. Also runs a watchdog thread that ends the process unless it is disarmed in time.
 */
#include "common/steps.h"

#include "common/eventloop.h"

#include <cstdio>
#include <cstdlib>

namespace farbidder::test {

QString TSteps::Run(std::chrono::milliseconds bound)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &context_, [this] {
        // Only the step at next_ is tested on each tick, so steps pass in order and at most one
        // per tick. next_ moves on when the action is posted, not when it has run.
        if (next_ >= steps_.size() || !steps_[next_].When())
            return;
        if (const std::function<void()> act = steps_[next_].Act)
            QTimer::singleShot(0, &context_, act);
        ++next_;
    });
    poll.start(std::chrono::milliseconds(10));
    waitUntil([this] { return next_ >= steps_.size(); }, bound);
    // The last action runs on the next turn.
    pumpFor(std::chrono::milliseconds(20));
    // Returns the What of the step whose condition never held within the bound.
    return next_ >= steps_.size() ? QString() : steps_[next_].What;
}

TWatchdog::TWatchdog(std::chrono::milliseconds bound, std::string what)
    : thread_([this, bound, what = std::move(what)] {
          std::unique_lock lock(mutex_);
          // With its predicate, wait_for returns true once the destructor has cleared armed_, and
          // the thread simply ends. On timeout the thread prints and calls _Exit(3), which skips
          // destructors and exit handlers.
          if (disarmed_.wait_for(lock, bound, [this] { return !armed_; }))
              return;
          std::fprintf(stderr, "hang: %s (still waiting after %lld ms)\n", what.c_str(),
                       static_cast<long long>(bound.count()));
          std::fflush(stderr);
          std::_Exit(3);
      })
{
}

TWatchdog::~TWatchdog()
{
    {
        // armed_ changes under the mutex so the waiting thread cannot miss it between its check
        // and its wait.
        const std::lock_guard lock(mutex_);
        armed_ = false;
    }
    disarmed_.notify_one();
    thread_.join();
}

} // namespace farbidder::test
