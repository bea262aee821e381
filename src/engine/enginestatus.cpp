/*
 * Applies clock statuses from the gateway and drives the local price clock. HandleStatus first has
 * ApplyStatus replace Params from the message, keeping the previous set in PrevParams and raising
 * a change callback for each field that differs. It then starts, stops or pauses the step timer
 * according to the mode, and StartClock only enables that timer once a downward start has been
 * seen. On each tick ClockStep moves the price by one step, never below MinPrice, and builds a new
 * step identification. It then sends the button state to the gateway and, unless a press muted
 * them, raises the step and price callbacks.
 */
#include "engine/buykeyvalues.h"
#include "engine/clockengine.h"
#include "engine/partaccess.h"

#include <limits>

namespace farbidder::engine {

using namespace parts;

namespace {

// Prices never wrap: an upward run without a bound stops at the largest price.
int SaturatedAdd(int price, qint64 step)
{
    // The price is promoted to qint64, so the sum cannot overflow: INT_MAX - 5 plus a step of 10
    // gives INT_MAX + 5, which is clamped to INT_MAX.
    const qint64 sum = price + step;
    return static_cast<int>(
        std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Parts whose number the clock steps by and at: below 0 there is no step and no pace, and they
// are read as 0, so the clock stands (as with a part that is not a number).
constexpr const char* kPaceParts[] = {"StepSize", "ClockSpeed"};

// A negative part such as -20 gives 0, and ApplyStatus has already reported it as out of range.
int PaceNumber(const messaging::TQMXMessagePartsCollection& parts, const char* name)
{
    return std::max(0, Number(parts, name));
}

TAuctionParameters ReadStatus(const messaging::TQMXMessagePartsCollection& parts)
{
    TAuctionParameters status;
    status.Auction = Text(parts, "Auction");
    status.LotNumber = Text(parts, "LotNumber");
    status.Price = Number(parts, "Price");
    status.PriceDecimals = Number(parts, "PriceDecimals");
    status.Currency = Number(parts, "Currency");
    status.Mode = KlokStatusFromWire(Number(parts, "Mode"));
    status.Direction = SpinDirectionFromWire(Number(parts, "Direction"));
    status.SalesType = Text(parts, "SalesType");
    status.MinPrice = Number(parts, "MinPrice");
    status.StepSize = PaceNumber(parts, "StepSize");
    status.ClockSpeed = PaceNumber(parts, "ClockSpeed");
    status.SalesTypeInterval = Number(parts, "SalesTypeInterval");
    // Clamped into the 0 to 3 dot range: 7 becomes 3, and -1 becomes 0.
    status.MinimumIndication =
        static_cast<TBolIdentificatie>(std::clamp(Number(parts, "MinimumIndication"), 0, 3));
    status.SnapProtection = Number(parts, "SnapProtection");
    status.SalesPriceInterval = Number(parts, "SalesPriceInterval");
    status.BuyerNo = Text(parts, "BuyerNo");
    status.BuyerCluster = Text(parts, "BuyerCluster");
    status.BuyerDisplayType = Number(parts, "BuyerdisplayType");
    status.AfnameAantal = Number(parts, "AfnameAantal");
    // Read here but replaced in ApplyStatus. HandleStatus reads the status again, so its callback
    // still sees the gateway's value.
    status.MsgIdentification = Text(parts, "MsgIdentification");
    return status;
}

} // namespace

// The direction letter, the lot number, then the price padded to eight digits: sdDown, lot A12 and
// price 345 give DA1200000345. Longer prices are not cut.
QByteArray BuildMsgIdentification(TSpinDirection direction, QByteArrayView lotNumber, int price)
{
    static constexpr char kLetters[] = {'-', 'D', 'U'};
    QByteArray identification(1, kLetters[static_cast<int>(direction)]);
    identification += lotNumber;
    identification += QByteArray::number(price).rightJustified(8, '0');
    return identification;
}

QByteArray TOmhoogDraaiEngine::BuildMsgIdentification() const
{
    return engine::BuildMsgIdentification(Params.Direction, Params.LotNumber, Params.Price);
}

void TOmhoogDraaiEngine::ApplyStatus(const messaging::TQMXMessagePartsCollection& parts)
{
    // Out-of-range pace values are reported here, then read as 0 by ReadStatus.
    for (const char* name : kPaceParts) {
        if (Number(parts, name) < 0)
            Manager().ReportOutOfRange(QByteArray("the ") + name + " of a clock status",
                                       Text(parts, name));
    }
    // PrevParams must be saved before Params is replaced, because the change checks below and
    // HandleStatus's wait-for-press check compare against it.
    PrevParams = Params;
    TAuctionParameters status = ReadStatus(parts);
    // The step identification is ours: the gateway matches presses against the steps we made.
    status.MsgIdentification = Params.MsgIdentification;
    Params = std::move(status);

    const TAuctionParameters& prev = PrevParams;
    const QByteArray& auction = Params.Auction;
    if (Params.Mode != prev.Mode && OnKlokMode)
        OnKlokMode(auction, Params.Mode);
    if (Params.SalesType != prev.SalesType && OnSalesTypeChange)
        OnSalesTypeChange(auction, Params.SalesType);
    if (Params.ClockSpeed != prev.ClockSpeed && OnKlokSpeedChange)
        OnKlokSpeedChange(auction, Params.ClockSpeed);
    if (Params.StepSize != prev.StepSize && OnKlokStepSizeChange)
        OnKlokStepSizeChange(auction, Params.StepSize);
    if (Params.Currency != prev.Currency && OnCurrencyChange)
        OnCurrencyChange(auction, Params.Currency);
    // While priceChangeHeld_ is set, a price change in a status raises no callback. StartClock
    // clears it.
    if ((Params.Price != prev.Price || Params.PriceDecimals != prev.PriceDecimals) &&
        !priceChangeHeld_ && OnPriceChange)
        OnPriceChange(auction, Params.Price, Params.PriceDecimals);
    // A new run lifts a block-status-3 block, so the new lot starts unblocked.
    if (Params.Mode == TKlokStatus::ksRunning && prev.Mode != TKlokStatus::ksRunning) {
        blockedForLot_ = false;
        if (OnKlokStart)
            OnKlokStart(auction, Params.LotNumber, Params.Price);
    }
    if (Params.Mode == TKlokStatus::ksStopped && prev.Mode != TKlokStatus::ksStopped && OnKlokStop)
        OnKlokStop(auction, Params.LotNumber, Params.Price);
    if (Params.LotNumber != prev.LotNumber && OnLotChanged)
        OnLotChanged(auction, Params.LotNumber);
    if (Params.Direction != prev.Direction && OnDirectionChange)
        OnDirectionChange(auction, Params.LotNumber, Params.Direction, Params.Price);
    // A winner is reported only when the buyer cluster changes to a non-empty one, and the release
    // time is then 0.
    if (Params.BuyerCluster != prev.BuyerCluster && !Params.BuyerCluster.isEmpty() && OnWinnaar)
        OnWinnaar(auction, Params.LotNumber, Params.BuyerCluster, Params.BuyerNo, Params.Price,
                  Params.AfnameAantal, 0);
    if (Params.Mode == TKlokStatus::ksWaitForPress && prev.Mode != TKlokStatus::ksWaitForPress &&
        OnWaitForPress)
        OnWaitForPress(auction, Params.LotNumber, Params.MinimumIndication, Params.Price);
}

void TOmhoogDraaiEngine::HandleStatus(const Parts& parts)
{
    // The callbacks from ApplyStatus run before the timer is started or stopped, and they already
    // see the new Params.
    ApplyStatus(parts);
    log_.Write("status mode : " + QByteArray::number(static_cast<int>(Params.Mode)) +
               " direction : " + QByteArray::number(static_cast<int>(Params.Direction)) +
               " price : " + QByteArray::number(Params.Price));
    switch (Params.Mode) {
    case TKlokStatus::ksStopped:
        StopClock();
        break;
    case TKlokStatus::ksRunning:
        StartClock();
        break;
    case TKlokStatus::ksWaitForPress:
        // Waiting for a press only halts stepping: unlike StopClock, it keeps the key state and
        // any pending debounce.
        stepTimer_.Disable();
        break;
    case TKlokStatus::ksNone:
        break;
    }
    // Each status re-arms the key that a D-type press disarmed.
    BuyKeyValues().KeyArmed = true;
    // Until the first downward start this client has no clock of its own to show.
    if (!downStartSeen_)
        return;
    // Entering or leaving the wait forces the price and indicator callbacks even when neither
    // value changed.
    if (Params.Mode == TKlokStatus::ksWaitForPress ||
        PrevParams.Mode == TKlokStatus::ksWaitForPress) {
        if (OnPriceChange)
            OnPriceChange(Params.Auction, Params.Price, Params.PriceDecimals);
        if (OnBolIndicatie)
            OnBolIndicatie(Params.MinimumIndication);
    }
    DiscardingFailures([&] {
        // Read again so the callback gets the gateway's own MsgIdentification rather than ours.
        const TAuctionParameters received = ReadStatus(parts);
        if (OnOmhoogDraaiStatus)
            OnOmhoogDraaiStatus(Text(parts, "SenderID"), received);
    });
}

void TOmhoogDraaiEngine::StartClock()
{
    priceChangeHeld_ = false;
    stepTimer_.SetPeriod(std::chrono::milliseconds(Params.ClockSpeed));
    blockedForLot_ = false;
    if (Params.Direction == TSpinDirection::sdDown)
        downStartSeen_ = true;
    // Before any downward start, an upward run leaves the timer off.
    if (!downStartSeen_)
        return;
    Params.Mode = TKlokStatus::ksRunning;
    // Step events that a press muted in the previous run are turned back on.
    stepEventsMuted_ = false;
    stepTimer_.Enable();
}

void TOmhoogDraaiEngine::StopClock()
{
    // With a buyer number set, the key is taken as released and a pending debounce is dropped, so
    // no late release goes out.
    if (!Params.BuyerNo.isEmpty()) {
        drukStatus_ =
            afnameAantal_ == -1 ? TDrukKnopState::dsReleasedAll : TDrukKnopState::dsReleased;
        debounce_->Stop();
    }
    stepTimer_.Disable();
    if (OnPriceChange)
        OnPriceChange(Params.Auction, Params.Price, Params.PriceDecimals);
}

int TOmhoogDraaiEngine::StepSizeFor(int price, int defaultStep) const
{
    if (!UseFourchetteDesPrix)
        return defaultStep;
    return StepForPrice(brackets_, price, defaultStep);
}

void TOmhoogDraaiEngine::ClockStep()
{
    // Ticks that arrive while waiting or stopped change nothing.
    if (Params.Mode == TKlokStatus::ksWaitForPress || Params.Mode == TKlokStatus::ksStopped)
        return;
    const int step = StepSizeFor(Params.Price);
    switch (Params.Direction) {
    case TSpinDirection::sdDown:
        // Downward: 120 minus a step of 30 gives 90, which is raised to a MinPrice of 100.
        Params.Price = SaturatedAdd(Params.Price, -qint64(step));
        if (Params.MinPrice >= Params.Price)
            Params.Price = Params.MinPrice;
        break;
    case TSpinDirection::sdUp:
        // A release still in its bounce time is reported at the price it was made at.
        if (debounce_->IsActive())
            DebounceElapsed();
        // The callback receives the price this step is about to set, before Params changes.
        if (OnBeforePriceChange)
            OnBeforePriceChange(Params.Auction, SaturatedAdd(Params.Price, step),
                                Params.PriceDecimals);
        Params.Price = SaturatedAdd(Params.Price, step);
        break;
    case TSpinDirection::sdNone:
        break;
    }
    log_.Write("step price : " + QByteArray::number(Params.Price));
    // MillisecondsSinceLastStep measures reaction times from the tick of this step.
    lastStepTick_ = environment_.Ticks();
    Params.MsgIdentification = BuildMsgIdentification();
    if (Params.MinPrice >= Params.Price)
        Params.Price = Params.MinPrice;
    // The gateway gets the button state on every step, whether the step events are muted or not.
    SendButtonStatus();
    if (stepEventsMuted_)
        return;
    if (OnInternalKlokStap)
        OnInternalKlokStap(*this);
    if (OnPriceChange)
        OnPriceChange(Params.Auction, Params.Price, Params.PriceDecimals);
}

void TOmhoogDraaiEngine::SendButtonStatus()
{
    // A blocked buyer reports state 0 and reaction 0, whatever the key does.
    if (blockedForLot_) {
        SendConfirmation(0, 0, false, pressCount_);
        return;
    }
    int buttonPress = static_cast<int>(drukStatus_);
    // A release not yet past its bounce time still counts as pressed.
    if (debounce_->IsActive())
        buttonPress = afnameAantal_ == -1 ? static_cast<int>(TDrukKnopState::dspressedAll)
                                          : static_cast<int>(TDrukKnopState::dsPressed);
    SendConfirmation(buttonPress, 0, false, std::max(pressCount_, 1));
}

} // namespace farbidder::engine
