#pragma once

#include "engine/steptimer.h"
#include "hall/floorbuyers.h"
#include "hall/lot.h"
#include "hall/stepidentification.h"
#include "support/timer.h"
#include "hall/winnerrule.h"

#include <QHash>
#include <memory>

namespace farbidder::hall {

struct TClockSettings {
    int Clock = 1;
    QByteArray AuctionCode = QByteArrayLiteral("TAV");
    int Currency = 978;
    int PriceDecimals = 2;
    int BuyerDisplayType = 0;
    int DownSpeedMs = 30;
    int UpSpeedMs = 20;
    int StepSize = 10;
    QByteArray Brackets; // "limit/step*limit/step*"
    int PressWindowMs = 250;
    int DotIntervalMs = 1000;
    int StartDelayMs = 1500; // a new lot is shown this long before the clock turns
    int LotPauseMs = 3000;   // a sold lot stays shown this long
    int MaxUpSteps = 60;
    int MaxPressAgeMs = 1000; // a press for an older step counts at the oldest step this recent
    bool Loop = false;        // start the catalogue again once it is sold out
};

// A confirmation from an off-site buyer: his press, his release, or his key state at a step.
struct TConfirmation {
    QByteArray Cluster; // the buyer's network id
    QByteArray BuyerCode;
    int ButtonPress = 0;  // 0 released, 1 pressed, 2 released all, 3 pressed all
    bool Initial = false; // a press the moment it happened
    int ReleaseTime = 0;  // reaction time of a press, or time to a confirmed release
    QByteArray StepName;  // the buyer's step when it happened
    QByteArray BuyerName;
};

// One auction clock of the hall with its lots: shows a lot, runs the price down step by step,
// takes presses in, waits at the minimum price with its three indicator dots, runs the price up
// while more than one buyer holds on in sale method "DM", and sells or withdraws. Its own
// reference stepping uses the rule the buyers' clocks use, so a step a buyer names can be placed
// exactly. All timing comes from the injected timers and clock.
class TAuctionClock {
public:
    // `stepTimers` wake the drift-free step timer and must keep to the millisecond; `timers`
    // time the pauses, the press window and the dots.
    TAuctionClock(const TClockSettings& settings, QList<THallLot> lots, TFloorBidSource floor,
                  const support::TimerFactory& timers, const support::TimerFactory& stepTimers,
                  support::SteadyClock clock);
    ~TAuctionClock();
    TAuctionClock(const TAuctionClock&) = delete;
    TAuctionClock& operator=(const TAuctionClock&) = delete;

    void Start();
    void Confirm(const TConfirmation& confirmation);
    // A buyer who may no longer buy (blocked, refused, logged out) drops out of the lot at once:
    // his press no longer counts, whatever he reports later. When nobody else holds, the clock
    // runs on from where his press stopped it.
    void DropBuyer(const QByteArray& cluster);
    // Ends the clock's auction now; the lot on the clock stays unsold.
    void Close();
    // Opens a closed clock again: the lots not sold yet, or the whole catalogue again when every
    // lot is done. False when the clock is open.
    bool Reopen();
    // The speeds of the runs to come.
    void SetSpeeds(int downMs, int upMs);

    const TClockSettings& Settings() const { return settings_; }
    const engine::TAuctionParameters& State() const { return state_; }
    const QList<THallLot>& Lots() const { return lots_; }
    // The lot shown on the clock (running or about to), null when none.
    const THallLot* CurrentLot() const;
    QList<const THallLot*> NextLots(int count) const;
    // Sold and withdrawn lots, the most recent first.
    QList<const THallLot*> Transactions(int count) const;
    bool IsClosed() const { return phase_ == Phase::Closed; }
    bool IsRunning() const;

    std::function<void(const THallLot&)> OnLot;
    std::function<void(const engine::TAuctionParameters&)> OnStatus;
    std::function<void(const THallLot&)> OnSold;
    std::function<void(int home, int floor, const QByteArray& buyers)> OnPressing;
    std::function<void()> OnClosed;

    // The buyer taking a lot withdrawn at its minimum price.
    static constexpr const char* WithdrawnBuyer = kWithdrawnBuyer;

private:
    enum class Phase { Idle, Shown, Down, Window, Wait, Up, Sold, Closed };
    struct Bidder {
        QByteArray BuyerCode;
        QByteArray BuyerName;
        QByteArray Cluster; // empty on the floor
        const TFloorBid* Floor = nullptr;
    };
    struct Pressing {
        int Home = -1;
        int Floor = -1;
        QByteArray Buyers;
        bool operator==(const Pressing&) const = default;
    };

    void ShowLot(qsizetype index);
    void RunDown();
    void RunOn();
    void Tick();
    void NameStep();
    void StepDown();
    void StepUp();
    void EnterWait();
    void NextDot();
    void EndWindow();
    void StartUp(int price);
    void FinishUp();
    void Sell(const TPress& press, int price);
    void Withdraw();
    void AfterSale();
    void CloseAuction();
    void Publish();
    void PublishPressing();

    void PressFloor();
    int BidderOf(const TConfirmation& confirmation);
    TPress* PressOf(int bidder);
    void AddPress(int bidder, int step, int reactionMs, bool all);
    int StepOfName(const QByteArray& name) const;
    int StepPrice(int step) const;
    QList<TPress> Holders() const;
    void NameStopStep(int price);
    void StartPhaseTimer(int ms);
    void StartStepping(int ms);

    TClockSettings settings_;
    TStepRule rule_;
    QList<THallLot> lots_;
    TFloorBidSource floor_;
    engine::TStepTimer stepTimer_;
    std::unique_ptr<support::ITimer> phaseTimer_;
    std::function<void()> afterPhase_;

    Phase phase_ = Phase::Idle;
    qsizetype current_ = -1;
    engine::TAuctionParameters state_;
    QList<TFloorBid> floorBids_;
    QList<Bidder> bidders_;
    QHash<QByteArray, int> bidderOfCluster_; // the off-site bidders among them
    QList<TPress> presses_;
    quint64 arrivals_ = 0;
    int step_ = 0;      // steps made on this lot
    int downSteps_ = 0; // steps of the downward run before an upward phase
    int upStartPrice_ = 0;
    int upPreviousPrice_ = 0;
    QList<TPress> upPreviousHolders_;
    QList<qsizetype> saleOrder_;
    Pressing pressing_; // as last published
};

} // namespace farbidder::hall
