// How the clock takes presses in: from the floor at its own steps, from off-site buyers with
// the step they name.
#include "hall/auctionclock.h"

#include <algorithm>

namespace farbidder::hall {

using engine::TSpinDirection;

namespace {
bool IsPressedState(int buttonPress)
{
    return buttonPress == 1 || buttonPress == 3;
}
} // namespace

void TAuctionClock::PressFloor()
{
    for (int i = 0; i < bidders_.size(); ++i) {
        const TFloorBid* bid = bidders_[i].Floor;
        if (bid && !PressOf(i) && state_.Price <= bid->PressPrice)
            AddPress(i, step_, bid->ReactionMs, false);
    }
}

int TAuctionClock::BidderOf(const TConfirmation& confirmation)
{
    // Every buyer following the clock reports at every step: found by a hash, not a walk.
    const auto known = bidderOfCluster_.constFind(confirmation.Cluster);
    if (known != bidderOfCluster_.cend())
        return *known;
    bidders_.append(
        {confirmation.BuyerCode, confirmation.BuyerName, confirmation.Cluster, nullptr});
    const int bidder = static_cast<int>(bidders_.size() - 1);
    bidderOfCluster_.insert(confirmation.Cluster, bidder);
    return bidder;
}

TPress* TAuctionClock::PressOf(int bidder)
{
    const auto it = std::find_if(presses_.begin(), presses_.end(),
                                 [bidder](const TPress& p) { return p.Bidder == bidder; });
    return it == presses_.end() ? nullptr : &*it;
}

void TAuctionClock::Confirm(const TConfirmation& confirmation)
{
    if (!IsRunning())
        return;
    const int bidder = BidderOf(confirmation);
    const bool pressed = IsPressedState(confirmation.ButtonPress);
    const bool confirmedRelease = !confirmation.Initial && confirmation.ReleaseTime > 0;
    TPress* press = PressOf(bidder);
    if (pressed && !confirmedRelease) {
        if (press) {
            press->Holding = true;
            PublishPressing();
        } else {
            // A key already down at a step counts from that step without reaction time.
            const int reaction = confirmation.Initial ? std::max(0, confirmation.ReleaseTime) : 0;
            AddPress(bidder, StepOfName(confirmation.StepName), reaction,
                     confirmation.ButtonPress == 3);
        }
        return;
    }
    if (!press || !press->Holding)
        return;
    press->Holding = false;
    PublishPressing();
    if (phase_ == Phase::Up && Holders().size() <= 1)
        FinishUp();
}

void TAuctionClock::DropBuyer(const QByteArray& cluster)
{
    const auto known = bidderOfCluster_.constFind(cluster);
    if (known == bidderOfCluster_.cend())
        return;
    const auto hisPress = [bidder = *known](const TPress& press) { return press.Bidder == bidder; };
    if (presses_.removeIf(hisPress) == 0)
        return;
    upPreviousHolders_.removeIf(hisPress);
    PublishPressing();
    if (phase_ == Phase::Up && Holders().size() <= 1)
        FinishUp();
    else if (phase_ == Phase::Window && presses_.isEmpty())
        RunOn();
}

void TAuctionClock::AddPress(int bidder, int step, int reactionMs, bool all)
{
    presses_.append({bidder, step, reactionMs, arrivals_++, true, all});
    PublishPressing();
    if (phase_ == Phase::Down || phase_ == Phase::Wait) {
        // The clock stops at the first press; presses already on their way still count while
        // the window is open.
        stepTimer_.Disable();
        phase_ = Phase::Window;
        const int price = StepPrice(step);
        NameStopStep(price);
        state_.Mode = engine::TKlokStatus::ksStopped;
        state_.Direction = TSpinDirection::sdNone;
        state_.Price = price;
        Publish();
        afterPhase_ = [this] { EndWindow(); };
        StartPhaseTimer(settings_.PressWindowMs);
    }
}

int TAuctionClock::StepOfName(const QByteArray& name) const
{
    const bool up = phase_ == Phase::Up;
    const int speed = std::max(1, up ? settings_.UpSpeedMs : settings_.DownSpeedMs);
    // A press still in flight names a step the hall has passed; one naming a step long gone
    // counts no earlier than the oldest step that recent.
    const int oldest = std::max(up ? downSteps_ : 0, step_ - settings_.MaxPressAgeMs / speed);
    const std::optional<TStepName> named = ReadStepName(name, state_.LotNumber);
    std::optional<int> steps;
    if (named && named->Direction == TSpinDirection::sdDown)
        steps = rule_.StepsBetween(lots_[current_].StartPrice, named->Price, TSpinDirection::sdDown,
                                   state_.MinPrice);
    else if (named && up) {
        steps =
            rule_.StepsBetween(upStartPrice_, named->Price, TSpinDirection::sdUp, state_.MinPrice);
        if (steps)
            *steps += downSteps_;
    }
    // A name the hall cannot place (a step of another lot, or garbage) counts where the clock is.
    return std::max(oldest, steps.value_or(step_));
}

int TAuctionClock::StepPrice(int step) const
{
    const bool up = step > downSteps_ && (phase_ == Phase::Up);
    int price = up ? upStartPrice_ : lots_[current_].StartPrice;
    const TSpinDirection direction = up ? TSpinDirection::sdUp : TSpinDirection::sdDown;
    for (int i = up ? downSteps_ : 0; i < step; ++i)
        price = rule_.Next(price, direction, state_.MinPrice);
    return price;
}

QList<TPress> TAuctionClock::Holders() const
{
    QList<TPress> holders;
    for (const TPress& press : presses_) {
        if (press.Holding)
            holders.append(press);
    }
    return holders;
}

// Every buyer holding the key reports so at every step: only a change goes out.
void TAuctionClock::PublishPressing()
{
    if (!OnPressing)
        return;
    Pressing now{0, 0, {}};
    QByteArrayList codes;
    for (const TPress& press : presses_) {
        if (!press.Holding)
            continue;
        const Bidder& bidder = bidders_[press.Bidder];
        ++(bidder.Floor ? now.Floor : now.Home);
        codes.append(bidder.BuyerCode);
    }
    now.Buyers = codes.join('|');
    if (now == pressing_)
        return;
    pressing_ = now;
    OnPressing(now.Home, now.Floor, now.Buyers);
}

} // namespace farbidder::hall
