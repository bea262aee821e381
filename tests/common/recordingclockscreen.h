#pragma once

#include "client/iclockscreen.h"
#include "client/clockscreencontext.h"

#include <QStringList>

namespace farbidder::test {

// A clock screen without widgets: every call becomes one readable line in Calls ("ShowPrice(1230)",
// "ShowLotData(1, 0, Criee#1#D...)"), and the values a buyer would see are kept. It keeps the
// state the controller and the screen logic read back as the buyer's screen does: the active
// clock, the price rounded to the step value, the started mark, the line quality with the buy
// key it switches, and the own-buyer panel's colour.
class TRecordingKlokScherm : public display::IKlokScherm {
public:
    explicit TRecordingKlokScherm(display::TKlokSchermContext& context);

    QStringList Calls;

    // The lines from `from` on that start with `prefix`.
    QStringList CallsStartingWith(const QString& prefix, qsizetype from = 0) const;
    // The first line from `from` on that starts with `prefix`, or -1.
    qsizetype IndexOf(const QString& prefix, qsizetype from = 0) const;

    // What the screen shows.
    int ActiveClock = 0;
    int ShownPrice = 0;
    int BallIndication = 0;
    bool ClockIsStarted = false;
    QString LoginStatus;
    QString CentralStatus;
    QString OwnBuyerId;
    QByteArray Buyer; // the buyer field of the last sale
    QByteArray LotData;
    QByteArray NextLots;
    QByteArray Transactions;
    QByteArray MessagePanel;
    int Quality = -1; // the line quality shown (0 for none); -1 before any
    bool BuyerBlocked = false;
    bool OwnBuyerRed = false;

    void ShowPrice(int price) override;
    int GetShownPrice() const override { return ShownPrice; }
    void ShowBallIndication(int indication) override;
    void SetScreenMode(quint8 mode) override;
    int GetActiveClock() const override { return ActiveClock; }
    void SetActiveClock(int clock) override;
    void ShowAuctionName() override;
    void ShowOwnBuyerId() override;
    int GetOwnBuyerId() const override { return OwnBuyerId.toInt(); }
    void SetLoginStatus(const QString& text) override;
    QString GetLoginStatus() const override { return LoginStatus; }
    void SetCentralStatus(const QString& text) override;
    QString GetCentralStatus() const override { return CentralStatus; }
    void RefreshHeader() override;
    void ClearClock(int clock, int endingTime) override;
    void ClockStarted() override;
    void ShowBuyerAgreement(const QByteArray& buyerText, int clock, const QByteArray& clusterId,
                            int price, int subNr) override;
    void ShowPressStatus(int kind, const QString& text) override;
    void SetLanguage(int language) override;
    void AddPauseLine(const QByteArray& text) override;
    void ShowGeneralMessage(int type, const QByteArray& text) override;
    void StartPause() override;
    void ShowLotData(int clock, int index, const QByteArray& data) override;
    void ClearScreen() override;
    void ClearLotDisplay() override;
    void ResetStatusPanels() override;
    void ShowConnectionQuality(int quality) override;
    void ShowConnectionLost() override;
    void ScreenClosing() override;
    void SetBuyerBlocked(bool blocked) override;
    void ShowTransactions(const QByteArray& transactionData) override;

private:
    void Record(const QString& call);
    void ClearLots();

    display::TKlokSchermContext& context_;
};

} // namespace farbidder::test
