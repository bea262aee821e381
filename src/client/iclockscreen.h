#pragma once

#include <QByteArray>
#include <QString>

namespace farbidder::display {

// The clock screen as the clock controller and the clock-screen logic see it. The operations
// keep the order in which screens have always laid them out, the reserved ones too, so that a
// second screen (a recorder in tests, a projection screen) implements exactly the same set.
// Texts that come from the wire are bytes (one byte per character); texts of our own are
// QString. Prices are in hundredths of the currency unit.
class IKlokScherm {
public:
    virtual ~IKlokScherm() = default;

    virtual void ShowPrice(int price) = 0;
    virtual int GetShownPrice() const = 0;
    virtual void ShowBallIndication(int indication) = 0;
    virtual void Reserved1() {}
    virtual void SetScreenMode(quint8 mode) = 0;
    virtual int GetActiveClock() const = 0;
    virtual void SetActiveClock(int clock) = 0;
    virtual void ShowAuctionName() = 0;
    virtual void ShowOwnBuyerId() = 0;
    virtual int GetOwnBuyerId() const = 0;
    virtual void SetLoginStatus(const QString& text) = 0;
    virtual QString GetLoginStatus() const = 0;
    // The second entry of ShowPrice in the layout; it does the same.
    virtual void ShowPriceAgain(int price) { ShowPrice(price); }
    virtual int Reserved2() const { return 0; }
    // Measuring the line is the clock-screen logic's (TfrmKloklogic::UpdateConnectionQuality),
    // which tells every screen the quality with ShowConnectionQuality; the operation keeps its
    // place and does nothing.
    virtual void UpdateConnectionQuality() {}
    virtual void Reserved3() {}
    virtual void SetCentralStatus(const QString& text) = 0;
    virtual QString GetCentralStatus() const = 0;
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void RefreshHeader() = 0;
    virtual void ClearClock(int clock, int endingTime) = 0;
    virtual void ClockStarted() = 0;
    virtual void ShowBuyerAgreement(const QByteArray& buyerText, int clock,
                                    const QByteArray& clusterId, int price, int subNr) = 0;
    virtual void ShowPressStatus(int kind, const QString& text) = 0;
    virtual void SetLanguage(int language) = 0;
    virtual void Reserved7() {}
    virtual void AddPauseLine(const QByteArray& text) = 0;
    virtual void ShowGeneralMessage(int type, const QByteArray& text) = 0;
    virtual void StartPause() = 0;
    // Index 0: the current lot; -1: the next lots; the clock is not used by this screen.
    virtual void ShowLotData(int clock, int index, const QByteArray& data) = 0;
    virtual void ClearScreen() = 0;
    virtual void ClearLotDisplay() = 0;
    virtual void ResetStatusPanels() = 0;
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void ShowConnectionQuality(int quality) = 0;
    virtual void ShowConnectionLost() = 0;
    virtual void ScreenClosing() = 0;
    virtual void SetBuyerBlocked(bool blocked) = 0;

    // Outside the interface's layout, but every screen shows the last transactions.
    virtual void ShowTransactions(const QByteArray& transactionData) = 0;
};

} // namespace farbidder::display
