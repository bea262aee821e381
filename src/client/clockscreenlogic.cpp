#include "client/clockscreenlogic.h"

#include "engine/buykeyvalues.h"
#include "engine/lotformats.h"

#include <algorithm>

namespace farbidder::display {

namespace lotfield = engine::lotfield;

namespace {

bool IsHallClock(int clock)
{
    return clock == 1 || clock == 2;
}

constexpr int kBadLine = 4;

} // namespace

TfrmKloklogic::TfrmKloklogic(TKlokSchermContext& context, IKlokScherm& screen)
    : context_(context), screen_(screen)
{
}

void TfrmKloklogic::ShowClockPrice(int clock, int price, int stepValue)
{
    if (!IsHallClock(clock) || clock != screen_.GetActiveClock())
        return;
    keptPrice_ = price;
    context_.Display.CurrentPrice = price;
    context_.Display.StepValue = stepValue;
    ShowPrice(price);
}

void TfrmKloklogic::ShowWinner(const QByteArray& buyerText, int clock, const QByteArray& clusterId,
                               int price, int subNr)
{
    if (!IsHallClock(clock) || clock != screen_.GetActiveClock())
        return;
    keptPrice_ = price;
    ShowPrice(price);
    screen_.ShowBuyerAgreement(buyerText, clock, clusterId, price, subNr);
}

void TfrmKloklogic::ApplyClockSettings(int clock, int clockUpSpeed, int clockDownSpeed,
                                       int setbackSteps, int priceMode, int currentPrice,
                                       int goodConnection, int averageConnection,
                                       int poorConnection, int maxInputTime, int /*reserved*/)
{
    if (!IsHallClock(clock) || clock != screen_.GetActiveClock())
        return;
    TClockDisplayParameters& display = context_.Display;
    display.ClockUpSpeed = clockUpSpeed;
    display.ClockDownSpeed = clockDownSpeed;
    display.SetbackSteps = setbackSteps;
    display.PriceMode = priceMode;
    TClockState& state = context_.Clock(clock);
    state.GoodConnection = goodConnection;
    state.AverageConnection = averageConnection;
    state.PoorConnection = poorConnection;
    state.MaxInputTime = maxInputTime;
    if (context_.StartConnectionMonitor)
        context_.StartConnectionMonitor();
    display.CurrentPrice = currentPrice;
    ShowPrice(keptPrice_);
}

int TfrmKloklogic::PriceOnStep(int price)
{
    int& stepValue = context_.Display.StepValue;
    if (stepValue == 0)
        stepValue = 1;
    const int inForce = context_.StepAt ? context_.StepAt(price, stepValue) : stepValue;
    // A clock that stands (step 0) is at the price it stands at. In 64 bits no quotient of two
    // prices overflows.
    const qint64 step = std::max(inForce, 1);
    return static_cast<int>(price / step * step);
}

void TfrmKloklogic::ShowPrice(int price)
{
    screen_.ShowPrice(PriceOnStep(price));
}

void TfrmKloklogic::PassPressStatus(int kind, const QString& text)
{
    // Kinds -1 and 1 are shown by the engine's own press handling, never passed on.
    if (kind != -1 && kind != 1)
        screen_.ShowPressStatus(kind, text);
}

void TfrmKloklogic::ClearLots()
{
    screen_.ClearLotDisplay();
    keptPrice_ = 0;
    ++*buyChecks_;
}

void TfrmKloklogic::ClearAllClocks()
{
    ClearLots();
    screen_.ClearScreen();
    for (TClockState& state : context_.Clocks)
        state.Available = false;
}

void TfrmKloklogic::ResetStatus()
{
    screen_.ResetStatusPanels();
}

void TfrmKloklogic::ShowOwnBuyer()
{
    screen_.ShowOwnBuyerId();
}

void TfrmKloklogic::ClockActivity(int clock)
{
    if (!IsHallClock(clock))
        return;
    TClockState& state = context_.Clock(clock);
    const bool reopened = state.Closed;
    state.Closed = false;
    if (context_.MarkClockButton)
        context_.MarkClockButton(clock, reopened);
}

void TfrmKloklogic::ShowLotData(int clock, int index, const QByteArray& data)
{
    screen_.ShowLotData(clock, index, data);
    if (index == 0 && !data.isEmpty())
        CheckBuyLimits(data);
}

// With MaxInputTime 1 every lot is checked against the buyer's buy limits on the data server:
// unless it says yes, the own-buyer panel shows the lot as not for this buyer. The gateway
// decides who buys, so the buy key still takes presses. The data server answers later; until it
// does, the panel keeps what the previous check said (the rights are the buyer's, not the
// lot's), and an answer applies only while its lot is the one shown on the clock it was asked
// for.
void TfrmKloklogic::CheckBuyLimits(const QByteArray& lotData)
{
    const quint64 check = ++*buyChecks_;
    const int active = screen_.GetActiveClock();
    TClockState& clock = context_.Clock(active);
    if (clock.MaxInputTime != 1)
        return ShowLotBlocked(clock, false);
    if (!context_.BuyerAllowed)
        return ShowLotBlocked(clock, true);
    const QList<QByteArray> fields = engine::LotFields(lotData);
    context_.BuyerAllowed(
        clock.Slot.BuyerId, fields[lotfield::SpeciesCode],
        engine::TypeCodeOf(fields[lotfield::TypeCode]),
        [this, checks = std::weak_ptr<quint64>(buyChecks_), check, active](bool allowed) {
            const std::shared_ptr<quint64> current = checks.lock();
            if (current && *current == check && screen_.GetActiveClock() == active)
                ShowLotBlocked(context_.Clock(active), !allowed);
        });
}

void TfrmKloklogic::ShowLotBlocked(TClockState& clock, bool blocked)
{
    clock.LotBlocked = blocked;
    screen_.SetBuyerBlocked(blocked);
}

void TfrmKloklogic::UpdateConnectionQuality()
{
    const int quality = MeasuredQuality(context_, screen_.GetActiveClock());
    if (quality >= 0)
        ShowConnectionQuality(quality);
}

void TfrmKloklogic::ShowConnectionQuality(int quality)
{
    context_.ConnectionQuality = quality;
    screen_.ShowConnectionQuality(quality);
    SwitchBuyKey();
}

void TfrmKloklogic::ShowConnectionLost()
{
    context_.ConnectionQuality = 0;
    screen_.ShowConnectionLost();
    SwitchBuyKey();
}

void TfrmKloklogic::HoldBuyKey(bool held)
{
    buyKeyHeld_ = held;
    SwitchBuyKey();
}

void TfrmKloklogic::SwitchBuyKey()
{
    if (context_.SetBuyKey)
        context_.SetBuyKey(buyKeyHeld_ || context_.ConnectionQuality == kBadLine
                               ? 0
                               : engine::TBuyKeyValues::SpaceBar);
}

} // namespace farbidder::display
