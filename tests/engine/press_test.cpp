/*
 * Tests how the engine handles the buy key. KeyStateChanged moves the key between pressed,
 * pressed-all and released, and the tests check which Bevestiging confirmations go out and which
 * OnDrukKnopStatus events are raised. The cases cover a stopped clock, sale methods "D", "DM" and
 * "X", downward and upward runs, a block for the lot, changes in the hall press count and the
 * debounce time. Each test drives the engine through the fixture's StartDownwardRun, Step, Advance
 * and DeliverStatus, then inspects sent_, which the tests clear before the action under test.
 */
#include "engine/enginegroup.h"
#include "enginefixture.h"

namespace farbidder::test {
namespace {

using namespace engine;
using namespace std::chrono_literals;

// One record per OnDrukKnopStatus call. The defaulted == lets whole lists of events be compared at
// once.
struct KeyEvent {
    TDrukKnopState state;
    int price;
    int releaseTime;
    bool operator==(const KeyEvent&) const = default;
};

class PressTest : public EngineTest {
protected:
    PressTest()
    {
        // The handler is set in the constructor so that events from the very first action of each
        // test are recorded.
        engine_->OnDrukKnopStatus = [this](TDrukKnopState state, int price, int release) {
            keyEvents_.append({state, price, release});
        };
    }
    // Only the confirmation messages, in the order they were sent.
    QList<SentMessage> Confirmations() const { return SentWith(trigger::Bevestiging); }
    QList<KeyEvent> keyEvents_;
};

TEST_F(PressTest, PressWhileStoppedIsReleasedAndSendsNothing)
{
    StatusValues stopped;
    stopped.mode = TKlokStatus::ksStopped;
    DeliverStatus(stopped);
    sent_.clear();
    engine_->KeyStateChanged(32, TDrukKnopState::dsPressed);
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_EQ(engine_->DrukStatus(), TDrukKnopState::dsReleased);
    // The press is turned into a release at price 1000 with release time 0.
    EXPECT_EQ(keyEvents_, (QList<KeyEvent>{{TDrukKnopState::dsReleased, 1000, 0}}));
}

TEST_F(PressTest, SaleMethodDSendsOneInitialBuyWithTheReactionTime)
{
    StartDownwardRun("D");
    Step();
    sent_.clear();
    Advance(7ms);
    // 7.9 ms in total is reported as 7, so the fraction is dropped rather than rounded.
    now_ += std::chrono::microseconds(900); // sent in whole milliseconds
    engine_->KeyStateChanged(32, TDrukKnopState::dsPressed);
    const QList<SentMessage> confirmations = Confirmations();
    ASSERT_EQ(confirmations.size(), 1);
    const SentMessage& press = confirmations.front();
    EXPECT_EQ(press.Number("ButtonPress"), 1);
    EXPECT_EQ(press["InitieleKoop"], "T");
    EXPECT_EQ(press.Number("ReleaseTime"), 7);
    EXPECT_EQ(press.Number("Prijs"), 990);
    EXPECT_EQ(press["MsgIdentification"], "D1200000990");
    EXPECT_EQ(press.Number("TotalBuyers"), 1);
    // The key stays disarmed until a new run begins, as the second StartDownwardRun below shows.
    EXPECT_FALSE(BuyKeyValues().KeyArmed) << "further presses wait for the next status";
    EXPECT_TRUE(engine_->StepEventsMuted());

    // A release in sale method "D" is not news: no message and no event.
    sent_.clear();
    keyEvents_.clear();
    engine_->KeyStateChanged(32, TDrukKnopState::dsReleased);
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_TRUE(keyEvents_.isEmpty());

    StartDownwardRun("D");
    EXPECT_TRUE(BuyKeyValues().KeyArmed);
}

// After a press every step still sends a confirmation, now with InitieleKoop "F", but neither
// OnInternalKlokStap nor OnPriceChange is called.
TEST_F(PressTest, AfterAPressTheClockReportsEveryStepButTheScreenStaysStill)
{
    StartDownwardRun("D");
    int stepEvents = 0;
    engine_->OnInternalKlokStap = [&](TOmhoogDraaiEngine&) { ++stepEvents; };
    engine_->OnPriceChange = [&](auto&&...) { ++stepEvents; };
    engine_->KeyStateChanged(32, TDrukKnopState::dsPressed);
    sent_.clear();
    Step();
    Step();
    ASSERT_EQ(Confirmations().size(), 2);
    EXPECT_EQ(Confirmations().last().Number("ButtonPress"), 1);
    EXPECT_EQ(Confirmations().last()["InitieleKoop"], "F");
    EXPECT_EQ(stepEvents, 0);
}

// A pressed-all report sends ButtonPress 3 at once and sets AfnameAantal to -1.
TEST_F(PressTest, ShiftPressSendsAllAndTakesEverything)
{
    StartDownwardRun("X");
    engine_->KeyStateChanged(32, TDrukKnopState::dspressedAll);
    ASSERT_EQ(Confirmations().size(), 1);
    EXPECT_EQ(Confirmations().front().Number("ButtonPress"), 3);
    EXPECT_EQ(Confirmations().front().Number("ReleaseTime"), 0);
    EXPECT_EQ(engine_->AfnameAantal(), -1);
}

// Sale method "DM": a release is only reported once it has lasted the bounce time.
TEST_F(PressTest, DebouncedReleaseInSaleMethodDM)
{
    struct Case {
        const char* name;
        TDrukKnopState press;
        TDrukKnopState release;
        TKlokStatus mode;
        bool pressAgain;
        // For the other cases, this is the ButtonPress value expected in the release report.
        int expectedButton; // -1: nothing sent
    };
    const Case cases[] = {
        {"press again within the bounce", TDrukKnopState::dsPressed, TDrukKnopState::dsReleased,
         TKlokStatus::ksRunning, true, -1},
        {"release held", TDrukKnopState::dsPressed, TDrukKnopState::dsReleased,
         TKlokStatus::ksRunning, false, 1},
        {"release held after an all press", TDrukKnopState::dspressedAll,
         TDrukKnopState::dsReleasedAll, TKlokStatus::ksRunning, false, 3},
        {"release held at the minimum price", TDrukKnopState::dsPressed, TDrukKnopState::dsReleased,
         TKlokStatus::ksWaitForPress, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartDownwardRun("DM");
        Step();
        // Delivered after the step, so the release happens while the clock waits for a press.
        if (c.mode == TKlokStatus::ksWaitForPress) {
            StatusValues wait;
            wait.mode = c.mode;
            wait.salesType = "DM";
            DeliverStatus(wait);
        }
        engine_->KeyStateChanged(32, c.press);
        sent_.clear();
        keyEvents_.clear();
        // The release comes 5 ms after the press; the 40 ms debounce then runs, and the report
        // carries 5 + 40 = 45.
        Advance(5ms);
        engine_->KeyStateChanged(32, c.release);
        ASSERT_TRUE(Debounce().IsActive());
        EXPECT_EQ(Debounce().Interval(), 40ms);
        if (c.pressAgain)
            engine_->KeyStateChanged(32, c.press);
        Advance(40ms);
        Debounce().Fire();
        EXPECT_FALSE(Debounce().IsActive());
        QList<SentMessage> sent = Confirmations();
        // A press again is news of its own; only the release report matters here.
        sent.removeIf([](const SentMessage& m) { return m["InitieleKoop"] == "T"; });
        if (c.expectedButton < 0) {
            EXPECT_TRUE(sent.isEmpty());
        } else {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.front().Number("ButtonPress"), c.expectedButton);
            EXPECT_EQ(sent.front()["InitieleKoop"], "F");
            EXPECT_EQ(sent.front().Number("ReleaseTime"), 45);
            EXPECT_EQ(sent.front().Number("TotalBuyers"), 0);
            ASSERT_EQ(keyEvents_.size(), 1);
            EXPECT_EQ(keyEvents_.front().releaseTime, 45);
        }
        // Stopping and releasing between cases makes each StartDownwardRun begin from a released
        // key.
        StatusValues stop;
        stop.mode = TKlokStatus::ksStopped;
        DeliverStatus(stop);
        engine_->KeyStateChanged(32, TDrukKnopState::dsReleased);
    }
}

// In an upward run the press is not sent on its own and step events keep flowing; the next step's
// confirmation carries ButtonPress 1 at the new price 1010.
TEST_F(PressTest, PressInAnUpwardRunTravelsWithTheNextStep)
{
    StartUpwardRun("X");
    sent_.clear();
    engine_->KeyStateChanged(32, TDrukKnopState::dsPressed);
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_FALSE(engine_->StepEventsMuted());
    ASSERT_EQ(keyEvents_.size(), 1);
    Step();
    ASSERT_EQ(Confirmations().size(), 1);
    EXPECT_EQ(Confirmations().front().Number("ButtonPress"), 1);
    EXPECT_EQ(Confirmations().front().Number("Prijs"), 1010);
}

// A press and release before a step produce two confirmations: the release at the old price 1000
// comes first, then the step at 1010 with ButtonPress 0.
TEST_F(PressTest, UpwardStepReportsAPendingReleaseAtItsOwnPrice)
{
    StartUpwardRun("DM");
    engine_->KeyStateChanged(32, TDrukKnopState::dsPressed);
    engine_->KeyStateChanged(32, TDrukKnopState::dsReleased);
    sent_.clear();
    Step();
    const QList<SentMessage> sent = Confirmations();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].Number("Prijs"), 1000) << "the release, before the step";
    EXPECT_EQ(sent[0].Number("ButtonPress"), 1);
    EXPECT_EQ(sent[1].Number("Prijs"), 1010);
    EXPECT_EQ(sent[1].Number("ButtonPress"), 0);
}

// Block mode 3 makes the following steps report ButtonPress 0, while TotalBuyers still carries the
// hall count of 2. The block lasts until the clock stops and a new run starts.
TEST_F(PressTest, BlockForTheLotReportsNoPressUntilTheNextStart)
{
    StartDownwardRun("X");
    int blockMode = -1;
    engine_->OnOmhoogDraaiBlockStatus = [&](const QByteArray&, const QByteArray&, int mode,
                                            const QByteArray&) { blockMode = mode; };
    Deliver(trigger::BlockStatus,
            {{"SenderID", "2201GE01"}, {"Auction", "TAV"}, {"BlockMode", "3"}, {"KoperID", "7"}});
    EXPECT_EQ(blockMode, 3);
    EXPECT_TRUE(engine_->BlockedForLot());
    engine_->SetHallPressCount(2);
    sent_.clear();
    Step();
    ASSERT_EQ(Confirmations().size(), 1);
    EXPECT_EQ(Confirmations().front().Number("ButtonPress"), 0);
    EXPECT_EQ(Confirmations().front().Number("TotalBuyers"), 2);

    StatusValues stop;
    stop.mode = TKlokStatus::ksStopped;
    DeliverStatus(stop);
    StartDownwardRun("X");
    EXPECT_FALSE(engine_->BlockedForLot());
}

// Lowering the hall count from 2 to 1 sends a confirmation by itself, with the hall's BuyerID.
// PrevPressCount keeps the earlier value.
TEST_F(PressTest, HallCountChangeIsNewsWhileStillPressed)
{
    StartDownwardRun("X");
    engine_->SetHallBuyerId("DESK4#x");
    engine_->SetHallPressCount(2);
    sent_.clear();
    engine_->SetHallPressCount(1);
    ASSERT_EQ(Confirmations().size(), 1);
    EXPECT_EQ(Confirmations().front().Number("TotalBuyers"), 1);
    EXPECT_EQ(Confirmations().front()["BuyerID"], "DESK4#x");
    EXPECT_EQ(engine_->PrevPressCount(), 2);
}

// A negative time is refused and the debounce time stays at 40, the same value the "DM" cases
// expect.
TEST_F(PressTest, NegativeDebounceTimeIsRefused)
{
    EXPECT_FALSE(engine_->SetDenderTijd(-1));
    EXPECT_EQ(engine_->DenderTijd(), 40);
}

} // namespace
} // namespace farbidder::test
