#pragma once

#include "client/iclockscreen.h"
#include "client/clockscreencontext.h"

#include <memory>

namespace farbidder::display {

// The clock-screen logic: what the clock controller asks of "the clock screen" beyond the
// screen's own interface. It filters by clock (only the active clock reaches the screen) and
// forwards to whichever screen it was given: the buyer's TfrmGUI, or a recorder in tests. What a
// screen shows follows from what it is told here, so every screen shows the same: the price on
// a step of the clock, the lot's buy-limit check, the line quality and the buy key with it.
class TfrmKloklogic {
public:
    TfrmKloklogic(TKlokSchermContext& context, IKlokScherm& screen);

    IKlokScherm& Screen() { return screen_; }

    void ShowClockPrice(int clock, int price, int stepValue);
    void ShowWinner(const QByteArray& buyerText, int clock, const QByteArray& clusterId, int price,
                    int subNr);
    void ApplyClockSettings(int clock, int clockUpSpeed, int clockDownSpeed, int setbackSteps,
                            int priceMode, int currentPrice, int goodConnection,
                            int averageConnection, int poorConnection, int maxInputTime,
                            int reserved);
    void PassPressStatus(int kind, const QString& text);
    void ClearLots();
    void ClearAllClocks();
    void ResetStatus();
    void ShowOwnBuyer();
    void ClockActivity(int clock);
    // Lot data of the active clock (index 0: the lot on the clock, -1: the next lots); a lot on
    // the clock is checked against the buyer's buy limits when its clock asks for that.
    void ShowLotData(int clock, int index, const QByteArray& data);

    // The line quality of the last measured round trip on the active clock; nothing changes
    // while nothing was measured.
    void UpdateConnectionQuality();
    // Shows a line quality (0 no clock .. 4 bad); the buy key is off exactly while it is 4.
    void ShowConnectionQuality(int quality);
    // No line to measure (no clock followed, logged out): no quality shown.
    void ShowConnectionLost();
    // While a window that takes the buyer's keys is up (the information box) the buy key is off,
    // whatever the line.
    void HoldBuyKey(bool held);

    // The clock price last passed on to the screen.
    int KeptPrice() const { return keptPrice_; }

private:
    // The price as the screen shows it: rounded towards zero to a whole step of the step the
    // clock takes at that price.
    int PriceOnStep(int price);
    void ShowPrice(int price);
    void CheckBuyLimits(const QByteArray& lotData);
    void ShowLotBlocked(TClockState& clock, bool blocked);
    void SwitchBuyKey();

    TKlokSchermContext& context_;
    IKlokScherm& screen_;
    int keptPrice_ = 0;
    bool buyKeyHeld_ = false;
    // Counts the lots checked and the lot displays cleared: a data-server answer about an older
    // lot applies to nothing, nor does one that comes after this logic is gone.
    std::shared_ptr<quint64> buyChecks_ = std::make_shared<quint64>(0);
};

} // namespace farbidder::display
