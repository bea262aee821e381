#pragma once

#include "qtui/clockscreenlayout.h"
#include "client/iclockscreen.h"
#include "client/clockscreencontext.h"

#include <QWidget>

namespace farbidder::display {

// The clock screen a buyer watches: a black, borderless child of the main window that fills it.
// It draws what the clock controller and the clock-screen logic tell it and holds no logic of the
// auction: the price it is given is the price shown, the line quality it is given is the one
// shown. Texts from the wire are Latin-1 bytes.
class TfrmGUI : public QWidget, public IKlokScherm {
public:
    explicit TfrmGUI(TKlokSchermContext& context, QWidget* parent = nullptr);

    const TClockScreenWidgets& Widgets() const { return ui_; }

    void ShowPrice(int price) override;
    int GetShownPrice() const override { return shownPrice_; }
    void ShowBallIndication(int indication) override;
    void SetScreenMode(quint8 mode) override { screenMode_ = mode; }
    int GetActiveClock() const override { return activeClock_; }
    void SetActiveClock(int clock) override;
    void ShowAuctionName() override;
    void ShowOwnBuyerId() override;
    int GetOwnBuyerId() const override;
    void SetLoginStatus(const QString& text) override { loginStatus_ = text; }
    QString GetLoginStatus() const override { return loginStatus_; }
    void SetCentralStatus(const QString& text) override;
    QString GetCentralStatus() const override { return centralStatus_; }
    void RefreshHeader() override;
    void ClearClock(int clock, int endingTime) override;
    void ClockStarted() override;
    void ShowBuyerAgreement(const QByteArray& buyerText, int clock, const QByteArray& clusterId,
                            int price, int subNr) override;
    void ShowPressStatus(int /*kind*/, const QString& /*text*/) override {}
    void SetLanguage(int /*language*/) override {}
    void AddPauseLine(const QByteArray& /*text*/) override {}
    void ShowGeneralMessage(int type, const QByteArray& text) override;
    void StartPause() override {}
    void ShowLotData(int clock, int index, const QByteArray& data) override;
    void ClearScreen() override;
    void ClearLotDisplay() override;
    void ResetStatusPanels() override;
    void ShowConnectionQuality(int quality) override;
    void ShowConnectionLost() override;
    void ScreenClosing() override {}
    void SetBuyerBlocked(bool blocked) override;
    void ShowTransactions(const QByteArray& transactionData) override;

    bool ClockIsStarted() const { return clockStarted_; }
    bool BuyerBlocked() const { return buyerBlocked_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrentLot(const QByteArray& lotData);
    void ShowNextLots(const QByteArray& nextLotData);
    void ClearCurrentLot();
    void ClearNextLots();
    void ClearTransactions();

    TKlokSchermContext& context_;
    TClockScreenWidgets ui_;
    int activeClock_ = 0;
    int shownPrice_ = 0;
    bool clockStarted_ = false;
    bool buyerBlocked_ = false;
    QString loginStatus_;
    QString centralStatus_;
    quint8 screenMode_ = 0;
};

} // namespace farbidder::display
