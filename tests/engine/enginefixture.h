#pragma once

#include "common/faketimer.h"
#include "engine/buykeyvalues.h"
#include "engine/clockengine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace farbidder::test {

// One message the engine handed to its outlet, with its part values by name.
struct SentMessage {
    QByteArray trigger;
    QByteArray addressee;
    std::map<QByteArray, QByteArray> parts;

    const QByteArray& operator[](const char* name) const { return parts.at(name); }
    int Number(const char* name) const { return parts.at(name).toInt(); }
};

class RecordingOutlet final : public engine::IGroupOutlet {
public:
    explicit RecordingOutlet(QList<SentMessage>& sent) : sent_(sent) {}
    void Send(messaging::TQMXMessageGroupInfo& group, QByteArrayView trigger,
              const QByteArray& addressee, const engine::PartFiller& fill) override;

private:
    QList<SentMessage>& sent_;
};

// The gateway's clock status, as the test wants it to arrive.
struct StatusValues {
    engine::TKlokStatus mode = engine::TKlokStatus::ksRunning;
    engine::TSpinDirection direction = engine::TSpinDirection::sdDown;
    int price = 1000;
    int minPrice = 100;
    int stepSize = 10;
    int clockSpeed = 20;
    QByteArray salesType = "D";
    QByteArray lot = "12";
    int minimumIndication = 0;
    QByteArray buyerNo;
    QByteArray buyerCluster;
    QByteArray afnameAantal = "0";
};

// An engine linked to a plain manager, with hand-driven timers and a hand-moved monotonic
// clock; its messages are recorded instead of sent.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    // Fills the definition of the trigger and raises its trigger event, as the manager's
    // dispatch does for a received message.
    void Deliver(const char* trigger, const std::map<QByteArray, QByteArray>& values);
    void DeliverStatus(const StatusValues& status);
    // A downward running status, so that the clock runs and events flow.
    void StartDownwardRun(const QByteArray& salesType = "D");
    // The upward phase after a downward start.
    void StartUpwardRun(const QByteArray& salesType);

    void Advance(std::chrono::milliseconds by) { now_ += by; }
    // Moves the clock to the next due step and fires the step timer's wake-up.
    void Step();
    FakeTimers::Timer& StepWake() const { return *stepTimers_.All().front(); }
    FakeTimers::Timer& Debounce() const { return *timers_.All().front(); }
    QList<SentMessage> SentWith(const char* trigger) const;

    QTemporaryDir logs_;
    FakeTimers timers_;
    FakeTimers stepTimers_;
    std::chrono::steady_clock::time_point now_{std::chrono::seconds(1000)};
    messaging::TQMXMessageManager manager_;
    std::unique_ptr<engine::TOmhoogDraaiEngine> engine_;
    QList<SentMessage> sent_;
};

} // namespace farbidder::test
