/*
 * Sets up the engine test fixture. The constructor builds a TOmhoogDraaiEngine over fake timers
 * and a tick clock that only moves by hand. It links the engine to a plain message manager and
 * gives it a RecordingOutlet, which appends each outgoing message and its part values to sent_
 * instead of sending it. Tests feed input through Deliver, which fills a message definition in the
 * manager's groups and raises its trigger handler as a received message would; DeliverStatus and
 * the run helpers build on it. Step moves the tick clock before firing the step wake-up, and
 * SentWith filters the recorded messages by trigger.
 */
#include "enginefixture.h"

#include "engine/enginegroup.h"

namespace farbidder::test {

using namespace engine;

// Looks up the message definition for the trigger in the group and lets the engine's filler write
// its part values into it. It then copies the trigger, the addressee and every part's name and
// value into a SentMessage. Nothing goes out on a network.
void RecordingOutlet::Send(messaging::TQMXMessageGroupInfo& group, QByteArrayView trigger,
                           const QByteArray& addressee, const PartFiller& fill)
{
    messaging::TQMXMessagesCollectionItem* message =
        messaging::TQMXMessageManager::FindMessageByTrigger(&group, trigger);
    // ASSERT_NE in a void function returns from Send, so a trigger the group lacks fails the test
    // and records nothing.
    ASSERT_NE(message, nullptr);
    fill(*message);
    // Parts start empty and are filled by the loop; if a part name repeats, map emplace keeps the
    // first value.
    SentMessage sent{trigger.toByteArray(), addressee, {}};
    for (const auto& part : message->messageparts)
        sent.parts.emplace(part->name(), part->Value);
    sent_.append(sent);
}

EngineTest::EngineTest()
{
    // Cleared before linking, because linking writes the engine's key registration into this state
    // shared between engines.
    BuyKeyValues() = {};
    TEngineEnvironment environment;
    environment.Timers = timers_.Factory();
    environment.StepTimers = stepTimers_.Factory();
    // Ticks returns now_, so a step only becomes due when the test moves now_ through Advance or
    // Step.
    environment.Ticks = [this] { return now_; };
    // A fixed wall-clock time keeps the engine log's file name and line stamps the same on every
    // run.
    environment.Now = [] { return QDateTime(QDate(2026, 12, 12), QTime(14, 5, 7, 120)); };
    environment.LogDirectory = logs_.path();
    engine_ = std::make_unique<TOmhoogDraaiEngine>(environment);
    manager_.SetMessageDelimiter(';');
    manager_.MasterNetworkId = "BUYER7";
    engine_->LinkMessageManager(manager_, TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
    // The outlet holds a reference to sent_, so sent_ must outlive the engine.
    engine_->SetOutlet(std::make_unique<RecordingOutlet>(sent_));
    engine_->SetDenderTijd(40);
}

EngineTest::~EngineTest()
{
    // Members are destroyed in reverse declaration order, which would destroy sent_ before
    // engine_. Resetting engine_ here first keeps the outlet's reference valid while the engine
    // tears down.
    engine_.reset();
    // Clears what the engine left in the shared buy-key state, so the next test starts clean.
    BuyKeyValues() = {};
}

void EngineTest::Deliver(const char* trigger, const std::map<QByteArray, QByteArray>& values)
{
    // Searched across all the manager's groups; ASSERT_NE returns early on an unknown trigger.
    messaging::TQMXMessagesCollectionItem* message = manager_.FindMessageInGroups(trigger);
    ASSERT_NE(message, nullptr);
    // Only the named parts are written. Other parts keep whatever an earlier delivery or send left
    // in this shared definition.
    for (const auto& [name, value] : values)
        messaging::TQMXMessageManager::PartByName(*message, name).Value = value;
    // Raises the handler with sender "2201GE01" on the loopback host and port 8528, as the
    // dispatch of a received message would.
    message->Ontrigger(1, "2201GE01", "BUYER7", message->messageparts, message->Trigger,
                       "127.0.0.1", 8528);
}

void EngineTest::DeliverStatus(const StatusValues& status)
{
    // Every numeric field goes out as decimal text, and enums as their integer values. For
    // example, the defaults give Price "1000", MinPrice "100", StepSize "10" and ClockSpeed "20".
    const auto number = [](int value) { return QByteArray::number(value); };
    Deliver(trigger::Status, {{"SenderID", "2201GE01"},
                              {"MsgIdentification", "X"},
                              {"Auction", "TAV"},
                              {"LotNumber", status.lot},
                              {"Price", number(status.price)},
                              {"PriceDecimals", "2"},
                              {"Currency", "1"},
                              {"Mode", number(static_cast<int>(status.mode))},
                              {"Direction", number(static_cast<int>(status.direction))},
                              {"SalesType", status.salesType},
                              {"MinPrice", number(status.minPrice)},
                              {"StepSize", number(status.stepSize)},
                              {"ClockSpeed", number(status.clockSpeed)},
                              {"MinimumIndication", number(status.minimumIndication)},
                              {"SalesTypeInterval", "0"},
                              {"SnapProtection", "0"},
                              {"SalesPriceInterval", "0"},
                              {"BuyerNo", status.buyerNo},
                              {"BuyerCluster", status.buyerCluster},
                              {"BuyerDisplayType", "1"},
                              {"AfnameAantal", status.afnameAantal}});
}

void EngineTest::StartDownwardRun(const QByteArray& salesType)
{
    // Uses the default status (running, downward, price 1000) with only the sales type changed.
    StatusValues status;
    status.salesType = salesType;
    DeliverStatus(status);
}

void EngineTest::StartUpwardRun(const QByteArray& salesType)
{
    // Delivers a downward status first, then the same defaults with direction up, so the engine
    // sees the change from down to up.
    StartDownwardRun(salesType);
    StatusValues up;
    up.direction = TSpinDirection::sdUp;
    up.salesType = salesType;
    DeliverStatus(up);
}

void EngineTest::Step()
{
    // now_ moves by the wake-up's interval before firing, so the engine's tick check finds the
    // step due. For example, with a 20 ms interval and now_ at 1000 s, the wake-up fires at
    // 1000.020 s.
    Advance(StepWake().Interval());
    StepWake().Fire();
}

QList<SentMessage> EngineTest::SentWith(const char* trigger) const
{
    QList<SentMessage> matching;
    for (const SentMessage& message : sent_) {
        // Keeps the order of sending and compares the trigger bytes exactly, so case matters.
        if (message.trigger == trigger)
            matching.append(message);
    }
    return matching;
}

} // namespace farbidder::test
