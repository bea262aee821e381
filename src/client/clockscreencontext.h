#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

namespace farbidder::display {

// The buyer of one clock, as the central system's buyer data named him.
struct TClockSlot {
    QByteArray BuyerId;
    QByteArray BuyerText; // buyer id "#" extra data
};

// What the controller knows of one clock (index 0 stands for "no clock").
struct TClockState {
    bool Available = false; // clock information arrived and the clock has not closed
    bool Selected = true;   // the clock followed; only it sets up the gateway connection
    bool Closed = false;    // closed; the next offer highlights its clock button
    // Line-quality thresholds in milliseconds, from the clock settings.
    int GoodConnection = 0;
    int AverageConnection = 0;
    int PoorConnection = 0;
    int MaxInputTime = 0; // 1: every lot shown is checked against the buyer's rights
    QByteArray GatewayClusterId;
    TClockSlot Slot;
    bool LotBlocked = false; // the buy-limit check of the lot shown said no (the panel only)
};

// How the screen shows prices; the clock settings and price changes of the active clock set it.
struct TClockDisplayParameters {
    int ClockUpSpeed = 20;
    int ClockDownSpeed = 30;
    int SetbackSteps = 10;
    int StepValue = 100;
    int PriceMode = 1;
    int CurrentPrice = 0;
};

// The part of the clock controller's and the main window's state that the clock screen and its
// logic read and write, with the few services they ask for. The controller owns it; the screen
// only holds a reference, so the screen never sees the controller or the main window.
// Services are raised only when assigned.
struct TKlokSchermContext {
    TClockDisplayParameters Display;
    std::array<TClockState, 3> Clocks;
    qint64 RoundTripMs = -1;   // the last measured round trip to the gateway; -1 = unknown
    int ConnectionQuality = 0; // 0 no clock, 1 good .. 4 bad: the quality last computed
    bool SlaveMode = false;
    QString BoardDescription; // the hall board's description, shown in slave mode

    // The main window's name of a clock (its clock-button caption without brackets).
    std::function<QString(int clock)> AuctionName;
    // The main window shows a clock's button highlighted or normal.
    std::function<void(int clock, bool highlighted)> MarkClockButton;
    // The controller starts measuring the line again.
    std::function<void()> StartConnectionMonitor;
    // The step the clock takes at a price: its price bracket's, else `defaultStep`.
    std::function<int(int price, int defaultStep)> StepAt;
    // The engine's buy key: 32 (the space bar) on, 0 off.
    std::function<void(quint16 keyCode)> SetBuyKey;
    // The data server's buying rights and buy limits for a lot's species and type. Nothing
    // waits for them: `answer` runs once, later (a failed check answers false); a later question
    // supersedes one still waiting, which is then never answered.
    std::function<void(const QByteArray& buyerId, const QByteArray& speciesCode, int typeCode,
                       std::function<void(bool allowed)> answer)>
        BuyerAllowed;

    TClockState& Clock(int clock) { return Clocks[clock >= 1 && clock <= 2 ? clock : 0]; }
};

// The line quality the last measured round trip gives on a clock: 1 good, 2 average, 3 poor,
// 4 bad by the clock's thresholds; 0 when no clock is followed; -1 when nothing was measured.
inline int MeasuredQuality(const TKlokSchermContext& context, int activeClock)
{
    if (context.RoundTripMs < 0)
        return -1;
    if (activeClock != 1 && activeClock != 2)
        return 0;
    const TClockState& clock = context.Clocks[activeClock];
    if (context.RoundTripMs <= clock.GoodConnection)
        return 1;
    if (context.RoundTripMs <= clock.AverageConnection)
        return 2;
    if (context.RoundTripMs <= clock.PoorConnection)
        return 3;
    return 4;
}

} // namespace farbidder::display
