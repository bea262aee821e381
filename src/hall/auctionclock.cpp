/*
 * Runs one hall auction clock over a list of lots as a chain of phases driven by two timers. The
 * step timer moves the price once per period while running down or up, and the single-shot phase
 * timer runs the stored afterPhase_ step when a delay ends. A lot is shown and runs down; it waits
 * at its minimum and is withdrawn, or is sold when the press window ends, and a DM lot with
 * several holders first goes into an up run. After each lot the next one follows, wrapping or
 * closing at the end of the list. Every change to state_ goes out through Publish.
 */
#include "hall/auctionclock.h"

#include "engine/clockengine.h"

namespace farbidder::hall {

using engine::TKlokStatus;
using engine::TSpinDirection;

TAuctionClock::TAuctionClock(const TClockSettings& settings, QList<THallLot> lots,
                             TFloorBidSource floor, const support::TimerFactory& timers,
                             const support::TimerFactory& stepTimers, support::SteadyClock clock)
    : settings_(settings), lots_(std::move(lots)), floor_(std::move(floor)),
      stepTimer_(stepTimers, std::move(clock)), phaseTimer_(timers())
{
    // Parsed once with no callback, so refused pieces are dropped silently.
    rule_.Brackets = engine::ParsePriceBrackets(settings_.Brackets);
    rule_.DefaultStep = settings_.StepSize;
    stepTimer_.OnTick = [this] { Tick(); };
    phaseTimer_->OnTimeout = [this] {
        // Stopping first makes the phase timer single-shot and lets afterPhase_ start it again for
        // the next phase.
        phaseTimer_->Stop();
        if (afterPhase_)
            afterPhase_();
    };
    state_.Auction = settings_.AuctionCode;
    state_.Currency = settings_.Currency;
    state_.PriceDecimals = settings_.PriceDecimals;
    state_.BuyerDisplayType = settings_.BuyerDisplayType;
    state_.StepSize = settings_.StepSize;
    state_.Mode = TKlokStatus::ksStopped;
}

TAuctionClock::~TAuctionClock() = default;

void TAuctionClock::Start()
{
    // Only an idle clock starts; a running clock ignores this, and a closed one needs Reopen.
    if (phase_ == Phase::Idle)
        ShowLot(0);
}

const THallLot* TAuctionClock::CurrentLot() const
{
    // Null while closed or when current_ lies outside the list.
    return current_ >= 0 && current_ < lots_.size() && phase_ != Phase::Closed ? &lots_[current_]
                                                                               : nullptr;
}

QList<const THallLot*> TAuctionClock::NextLots(int count) const
{
    QList<const THallLot*> next;
    if (phase_ == Phase::Closed)
        return next;
    // Only lots after the current one, so fewer come back near the end, even when Loop would start
    // over.
    for (qsizetype i = current_ + 1; i < lots_.size() && next.size() < count; ++i)
        next.append(&lots_[i]);
    return next;
}

QList<const THallLot*> TAuctionClock::Transactions(int count) const
{
    QList<const THallLot*> recent;
    // Newest first: with saleOrder_ 0, 1, 2 and a count of 2 it gives lots 2 and 1. Withdrawn lots
    // appear too, since AfterSale records both sales and withdrawals.
    for (auto it = saleOrder_.crbegin(); it != saleOrder_.crend() && recent.size() < count; ++it)
        recent.append(&lots_[*it]);
    return recent;
}

bool TAuctionClock::IsRunning() const
{
    return phase_ == Phase::Down || phase_ == Phase::Window || phase_ == Phase::Wait ||
           phase_ == Phase::Up;
}

void TAuctionClock::StartPhaseTimer(int ms)
{
    // A delay of 0 or less still waits 1 ms.
    phaseTimer_->Start(std::chrono::milliseconds(std::max(1, ms)));
}

void TAuctionClock::StartStepping(int ms)
{
    // Enable does nothing while enabled, and a new period only takes effect at the next Enable, so
    // changing speed needs both calls.
    stepTimer_.Disable();
    stepTimer_.SetPeriod(std::chrono::milliseconds(ms));
    stepTimer_.Enable();
}

void TAuctionClock::ShowLot(qsizetype index)
{
    // Past the last lot, a looping clock resets every outcome and the sale order and starts over
    // at lot 0; an empty list, or a list without Loop, closes instead.
    if (index >= lots_.size() && settings_.Loop && !lots_.isEmpty()) {
        for (THallLot& lot : lots_)
            lot.ResetOutcome();
        saleOrder_.clear();
        index = 0;
    }
    if (index >= lots_.size()) {
        CloseAuction();
        return;
    }
    current_ = index;
    THallLot& lot = lots_[current_];
    lot.Outcome = TLotOutcome::OnClock;
    // Each floor bidder points into floorBids_, so the bids and bidders_ are replaced together;
    // floor bidders have no cluster.
    floorBids_ = floor_ ? floor_(lot) : QList<TFloorBid>{};
    bidders_.clear();
    bidderOfCluster_.clear();
    for (const TFloorBid& bid : floorBids_)
        bidders_.append({bid.BuyerCode, bid.BuyerName, {}, &bid});
    presses_.clear();
    step_ = downSteps_ = 0;
    phase_ = Phase::Shown;

    state_.LotNumber = lot.LotNumber;
    state_.SalesType = lot.SalesType;
    state_.MinPrice = lot.MinPrice;
    state_.Price = lot.StartPrice;
    state_.Mode = TKlokStatus::ksStopped;
    state_.Direction = TSpinDirection::sdNone;
    state_.ClockSpeed = settings_.DownSpeedMs;
    state_.StepSize = rule_.FinestStep(lot.MinPrice, lot.StartPrice);
    state_.MinimumIndication = 0;
    state_.BuyerNo.clear();
    state_.BuyerCluster.clear();
    state_.AfnameAantal = 0;
    state_.MsgIdentification.clear();
    if (OnLot)
        OnLot(lot);
    Publish();
    PublishPressing();
    afterPhase_ = [this] { RunDown(); };
    StartPhaseTimer(settings_.StartDelayMs);
}

void TAuctionClock::RunDown()
{
    phase_ = Phase::Down;
    state_.Mode = TKlokStatus::ksRunning;
    state_.Direction = TSpinDirection::sdDown;
    state_.ClockSpeed = settings_.DownSpeedMs;
    NameStep();
    Publish();
    StartStepping(settings_.DownSpeedMs);
    PressFloor();
}

void TAuctionClock::NameStep()
{
    state_.MsgIdentification =
        engine::BuildMsgIdentification(state_.Direction, state_.LotNumber, state_.Price);
}

// A stopped clock names the step it stopped at, in the direction it was running.
void TAuctionClock::NameStopStep(int price)
{
    const TSpinDirection direction =
        phase_ == Phase::Up ? TSpinDirection::sdUp : TSpinDirection::sdDown;
    state_.MsgIdentification = engine::BuildMsgIdentification(direction, state_.LotNumber, price);
}

void TAuctionClock::Tick()
{
    if (phase_ == Phase::Down)
        StepDown();
    else if (phase_ == Phase::Up)
        StepUp();
    else
        stepTimer_.Disable();
}

void TAuctionClock::StepDown()
{
    state_.Price = rule_.Next(state_.Price, TSpinDirection::sdDown, state_.MinPrice);
    ++step_;
    NameStep();
    PressFloor();
    // PressFloor may have moved the clock out of Down, so the wait only follows while it still
    // runs down.
    if (phase_ == Phase::Down && state_.Price <= state_.MinPrice)
        EnterWait();
}

void TAuctionClock::EnterWait()
{
    stepTimer_.Disable();
    phase_ = Phase::Wait;
    state_.Mode = TKlokStatus::ksWaitForPress;
    state_.MinimumIndication = 1;
    Publish();
    afterPhase_ = [this] { NextDot(); };
    // MinimumIndication counts 1, 2, 3, one per DotIntervalMs; the interval after 3 withdraws the
    // lot.
    StartPhaseTimer(settings_.DotIntervalMs);
}

void TAuctionClock::NextDot()
{
    if (state_.MinimumIndication >= 3) {
        Withdraw();
        return;
    }
    ++state_.MinimumIndication;
    Publish();
    StartPhaseTimer(settings_.DotIntervalMs);
}

void TAuctionClock::EndWindow()
{
    const std::optional<TPress> first = ChooseWinner(presses_);
    if (!first) {
        RunOn();
        return;
    }
    const int price = StepPrice(first->Step);
    // A DM lot goes by who still holds: two or more start an up run from the first press's price,
    // exactly one buys at that price even if he did not press first, and none leaves the first
    // press to buy.
    if (state_.SalesType == "DM") {
        const QList<TPress> holders = Holders();
        if (holders.size() >= 2) {
            downSteps_ = first->Step;
            StartUp(price);
            return;
        }
        if (holders.size() == 1) {
            Sell(holders.front(), price);
            return;
        }
    }
    Sell(*first, price);
}

void TAuctionClock::StartUp(int price)
{
    phase_ = Phase::Up;
    // step_ continues from the down steps, so step_ - downSteps_ counts the up steps taken.
    step_ = downSteps_;
    upStartPrice_ = upPreviousPrice_ = price;
    upPreviousHolders_ = Holders();
    state_.Mode = TKlokStatus::ksRunning;
    state_.Direction = TSpinDirection::sdUp;
    state_.MinimumIndication = 0;
    state_.Price = price;
    state_.ClockSpeed = settings_.UpSpeedMs;
    state_.StepSize = rule_.FinestStep(price, rule_.PriceAfterUp(price, settings_.MaxUpSteps));
    NameStep();
    Publish();
    StartStepping(settings_.UpSpeedMs);
}

void TAuctionClock::StepUp()
{
    const int next = rule_.Next(state_.Price, TSpinDirection::sdUp, state_.MinPrice);
    // A buyer on the floor lets go before the clock passes what the lot is worth to him.
    bool released = false;
    for (TPress& press : presses_) {
        const Bidder& bidder = bidders_[press.Bidder];
        // With a limit of 120 and a next price of 125, the floor buyer lets go, so he never holds
        // at 125.
        if (bidder.Floor && press.Holding && next > bidder.Floor->LimitPrice) {
            press.Holding = false;
            released = true;
        }
    }
    if (released)
        PublishPressing();
    const QList<TPress> holders = Holders();
    // With MaxUpSteps 3 and downSteps_ 10, the clock rises to step 13, and the next tick finishes
    // at the price already shown.
    if (holders.size() <= 1 || step_ - downSteps_ >= settings_.MaxUpSteps) {
        FinishUp();
        return;
    }
    // The holders and price before the move are kept for FinishUp in case everybody lets go at
    // once.
    upPreviousHolders_ = holders;
    upPreviousPrice_ = state_.Price;
    state_.Price = next;
    ++step_;
    NameStep();
}

void TAuctionClock::FinishUp()
{
    const QList<TPress> holders = Holders();
    if (holders.size() == 1) {
        Sell(holders.front(), state_.Price);
        return;
    }
    // Everybody let go at once: the last price they all held decides between them; at the step
    // limit the clock stops and the fair rule decides among those still holding.
    const QList<TPress>& field = holders.isEmpty() ? upPreviousHolders_ : holders;
    const int price = holders.isEmpty() ? upPreviousPrice_ : state_.Price;
    if (const std::optional<TPress> winner = ChooseWinner(field))
        Sell(*winner, price);
    else
        RunOn();
}

void TAuctionClock::RunOn()
{
    phaseTimer_->Stop();
    // Coming back from an up run, the clock resumes at the price the run started from.
    const int price = phase_ == Phase::Up ? upStartPrice_ : state_.Price;
    presses_.clear();
    upPreviousHolders_.clear();
    PublishPressing();
    downSteps_ = 0;
    // step_ is recounted from the lot's start price down to the resumed price; when the rule gives
    // no count, the old value stays.
    step_ = rule_
                .StepsBetween(lots_[current_].StartPrice, price, TSpinDirection::sdDown,
                              state_.MinPrice)
                .value_or(step_);
    state_.Price = price;
    state_.StepSize = rule_.FinestStep(state_.MinPrice, price);
    if (price <= state_.MinPrice)
        EnterWait();
    else
        RunDown();
}

void TAuctionClock::Sell(const TPress& press, int price)
{
    const Bidder& bidder = bidders_[press.Bidder];
    THallLot& lot = lots_[current_];
    lot.Outcome = TLotOutcome::Sold;
    lot.BuyerCode = bidder.BuyerCode;
    lot.BuyerName = bidder.BuyerName;
    lot.BuyerCluster = bidder.Cluster;
    lot.SoldPrice = price;
    NameStopStep(price);
    state_.Price = price;
    state_.BuyerNo = lot.BuyerText();
    state_.BuyerCluster = bidder.Cluster;
    // The buyer takes all of the lot's boxes.
    state_.AfnameAantal = lot.Boxes;
    AfterSale();
}

void TAuctionClock::Withdraw()
{
    THallLot& lot = lots_[current_];
    lot.Outcome = TLotOutcome::Withdrawn;
    // A withdrawn lot carries kWithdrawnBuyer as its buyer and its minimum price as the sold
    // price.
    lot.BuyerCode = kWithdrawnBuyer;
    lot.BuyerName.clear();
    lot.SoldPrice = lot.MinPrice;
    state_.Price = lot.MinPrice;
    state_.BuyerNo = kWithdrawnBuyer;
    state_.BuyerCluster.clear();
    state_.AfnameAantal = 0;
    AfterSale();
}

void TAuctionClock::AfterSale()
{
    stepTimer_.Disable();
    phase_ = Phase::Sold;
    state_.Mode = TKlokStatus::ksStopped;
    state_.Direction = TSpinDirection::sdNone;
    state_.MinimumIndication = 0;
    saleOrder_.append(current_);
    Publish();
    if (OnSold)
        OnSold(lots_[current_]);
    // After LotPauseMs the next lot follows; ShowLot wraps or closes past the end.
    afterPhase_ = [this] { ShowLot(current_ + 1); };
    StartPhaseTimer(settings_.LotPauseMs);
}

void TAuctionClock::Close()
{
    if (phase_ == Phase::Closed)
        return;
    // A lot interrupted on the clock becomes Pending again, so Reopen resumes at it.
    if (CurrentLot() && lots_[current_].Outcome == TLotOutcome::OnClock)
        lots_[current_].Outcome = TLotOutcome::Pending;
    CloseAuction();
}

bool TAuctionClock::Reopen()
{
    if (phase_ != Phase::Closed)
        return false;
    phase_ = Phase::Idle;
    const auto pending = std::find_if(lots_.cbegin(), lots_.cend(), [](const THallLot& lot) {
        return lot.Outcome == TLotOutcome::Pending;
    });
    // Without a Pending lot, the whole catalogue is reset and shown again from lot 0.
    if (pending == lots_.cend()) {
        for (THallLot& lot : lots_)
            lot.ResetOutcome();
        saleOrder_.clear();
    }
    ShowLot(pending == lots_.cend() ? 0 : pending - lots_.cbegin());
    return true;
}

void TAuctionClock::SetSpeeds(int downMs, int upMs)
{
    // Only stored: RunDown, StartUp and ShowLot read these, so a run already stepping keeps its
    // speed.
    settings_.DownSpeedMs = downMs;
    settings_.UpSpeedMs = upMs;
}

void TAuctionClock::CloseAuction()
{
    stepTimer_.Disable();
    phaseTimer_->Stop();
    phase_ = Phase::Closed;
    state_.Mode = TKlokStatus::ksStopped;
    state_.Direction = TSpinDirection::sdNone;
    state_.MinimumIndication = 0;
    // A closed clock shows no lot and no buyer.
    state_.LotNumber.clear();
    state_.BuyerNo.clear();
    state_.BuyerCluster.clear();
    Publish();
    if (OnClosed)
        OnClosed();
}

void TAuctionClock::Publish()
{
    if (OnStatus)
        OnStatus(state_);
}

} // namespace farbidder::hall
