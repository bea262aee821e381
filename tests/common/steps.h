#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace farbidder::test {

// A test's steps as the program's event loop sees them: each waits for its condition, then acts,
// polled by a timer. Each action runs on its own turn of the event loop, so the steps go on even
// while an action (or the code under test) runs an event loop of its own: a test shows how the
// program behaves when something arrives in the middle of its work, whether it waits in a nested
// loop or not.
class TSteps {
public:
    TSteps& Then(const QString& what, std::function<bool()> when, std::function<void()> act = {})
    {
        steps_.push_back({what, std::move(when), std::move(act)});
        return *this;
    }

    // A step that acts at once.
    TSteps& Do(const QString& what, std::function<void()> act)
    {
        return Then(
            what, [] { return true; }, std::move(act));
    }

    // Runs the steps until the last has acted or `bound` has passed: empty when every step was
    // done, else the step still waited for.
    QString Run(std::chrono::milliseconds bound);

private:
    struct Step {
        QString What;
        std::function<bool()> When;
        std::function<void()> Act;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    QObject context_;
};

// Ends the test program with a message when it is still armed after its bound: a test of a hang
// fails instead of hanging, whatever the event loop is doing (a loop that spins included).
class TWatchdog {
public:
    TWatchdog(std::chrono::milliseconds bound, std::string what);
    ~TWatchdog();
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool armed_ = true;
    std::thread thread_;
};

} // namespace farbidder::test
