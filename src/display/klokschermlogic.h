#pragma once

#include "display/iklokscherm.h"
#include "display/klokschermcontext.h"

namespace farbidder::display {

// The clock-screen logic: what the clock controller asks of "the clock screen" beyond the
// screen's own interface. It filters by clock (only the active clock reaches the screen) and
// forwards to whichever screen it was given: the buyer's TfrmGUI, or a recorder in tests.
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

    // The clock price last passed on to the screen.
    int KeptPrice() const { return keptPrice_; }

private:
    TKlokSchermContext& context_;
    IKlokScherm& screen_;
    int keptPrice_ = 0;
};

} // namespace farbidder::display
