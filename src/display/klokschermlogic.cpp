/*
 * Requests from the clock controller are dropped unless they name hall clock 1 or 2, and price,
 * winner and settings requests also need that clock to be the screen's active one. Requests that
 * pass write display parameters and per-clock state into the shared context, then call the screen.
 * The last price passed on is kept in keptPrice_, so that new settings redraw it and clearing the
 * lots resets it to 0. The context hooks StartConnectionMonitor and MarkClockButton are called
 * only when they are assigned.
 */
#include "display/klokschermlogic.h"

namespace farbidder::display {

namespace {

// Only clocks 1 and 2 count; any other number, including 0 or a negative one, makes every caller
// return without effect.
bool IsHallClock(int clock)
{
    return clock == 1 || clock == 2;
}

} // namespace

TfrmKloklogic::TfrmKloklogic(TKlokSchermContext& context, IKlokScherm& screen)
    : context_(context), screen_(screen)
{
}

void TfrmKloklogic::ShowClockPrice(int clock, int price, int stepValue)
{
    // Clock 3, or clock 1 while clock 2 is active, returns before anything changes, so neither
    // keptPrice_ nor the context moves.
    if (!IsHallClock(clock) || clock != screen_.GetActiveClock())
        return;
    keptPrice_ = price;
    context_.Display.CurrentPrice = price;
    context_.Display.StepValue = stepValue;
    screen_.ShowPrice(price);
}

void TfrmKloklogic::ShowWinner(const QByteArray& buyerText, int clock, const QByteArray& clusterId,
                               int price, int subNr)
{
    if (!IsHallClock(clock) || clock != screen_.GetActiveClock())
        return;
    // The winner's price replaces the kept price, so a later ApplyClockSettings redraws the
    // winning price rather than the last clock step.
    keptPrice_ = price;
    screen_.ShowPrice(price);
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
    // The connection thresholds are stored before the monitor starts, so it starts with the new
    // values.
    if (context_.StartConnectionMonitor)
        context_.StartConnectionMonitor();
    display.CurrentPrice = currentPrice;
    // CurrentPrice takes the settings' price, but the screen redraws keptPrice_. For example,
    // after a winner at 1500 and settings with currentPrice 0, the screen keeps showing 1500.
    screen_.ShowPrice(keptPrice_);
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
    // After this, a following ApplyClockSettings shows 0 until a new price arrives.
    keptPrice_ = 0;
}

void TfrmKloklogic::ClearAllClocks()
{
    ClearLots();
    screen_.ClearScreen();
    // Every clock in the context is marked unavailable, not only the two hall clocks.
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
    // Read before clearing, so MarkClockButton learns whether this activity reopened a closed
    // clock; unlike the display calls, this works for either hall clock whether it is active or
    // not.
    const bool reopened = state.Closed;
    state.Closed = false;
    if (context_.MarkClockButton)
        context_.MarkClockButton(clock, reopened);
}

} // namespace farbidder::display
