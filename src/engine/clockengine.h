#pragma once

#include "engine/engineevents.h"
#include "engine/enginelog.h"
#include "engine/groupoutlet.h"
#include "engine/pricebrackets.h"
#include "engine/steptimer.h"
#include "messaging/messagemanager.h"

#include <QStringList>
#include <memory>

namespace farbidder::engine {

// What the engine takes from its surroundings; tests give it fake timers and clocks.
struct TEngineEnvironment {
    support::TimerFactory Timers;     // the debounce timer
    support::TimerFactory StepTimers; // the step timer's wake-ups; must keep to the millisecond
    support::SteadyClock Ticks;       // step times and reaction times
    support::Clock Now;               // the engine log's file names and time stamps
    QString LogDirectory;
    QStringList Arguments; // command-line arguments after the program name

    // Qt's timers, the system clocks, the client's log folder and the running program's
    // arguments.
    static TEngineEnvironment System();
};

// The off-site buyer's model of the auction clock, driven by the gateway engine's message group
// "OmhoogDraaiGroup": it keeps the last clock status, runs the clock locally between two
// statuses, reports the buyer's key state to the gateway at every step and at every press, and
// hands lots, brackets, winners and block states to its owner through its events.
class TOmhoogDraaiEngine {
public:
    static constexpr int OffSiteBuyerRole = 2;

    explicit TOmhoogDraaiEngine(TEngineEnvironment environment = TEngineEnvironment::System());
    ~TOmhoogDraaiEngine();
    TOmhoogDraaiEngine(const TOmhoogDraaiEngine&) = delete;
    TOmhoogDraaiEngine& operator=(const TOmhoogDraaiEngine&) = delete;

    // ---- linking and sending ----
    // Registers the group in the manager (once, for the manager's life), makes this engine the
    // buy key's receiver with key code 32, and with "RAW" on the command line copies every raw
    // frame into the engine log.
    void LinkMessageManager(messaging::TQMXMessageManager& manager, int role,
                            const QByteArray& auction);
    // Messages go to this outlet instead of along the manager's routes (set by the link).
    void SetOutlet(std::unique_ptr<IGroupOutlet> outlet) { outlet_ = std::move(outlet); }
    void RequestCurrentLot();
    // Sends the group from the application type over the connection to the destination type,
    // once the connection to the gateway exists.
    void AddGatewayRoute(int connectionId, QByteArrayView applicationType,
                         QByteArrayView destinationApplicationType);

    // ---- the local clock ----
    void StartClock();
    void StopClock();
    void ClockStep();
    void SendButtonStatus();
    // The step at a price: its price bracket's, else the status's StepSize (or `defaultStep`).
    int StepSizeFor(int price) const { return StepSizeFor(price, Params.StepSize); }
    int StepSizeFor(int price, int defaultStep) const;
    QByteArray BuildMsgIdentification() const;

    // ---- presses ----
    void KeyStateChanged(quint16 key, TDrukKnopState state);
    void DebounceElapsed();
    void SetHallPressCount(int count);
    void SetHallBuyerId(const QByteArray& id) { hallBuyerId_ = id; }

    // ---- received statuses ----
    // Takes a status into Params and raises the change events; PrevParams keeps the one before.
    void ApplyStatus(const messaging::TQMXMessagePartsCollection& parts);

    // ---- properties ----
    QByteArray GatewayClusterID = QByteArrayLiteral("2201GE01");
    QByteArray MyBuyerClusterID;
    bool UseFourchetteDesPrix = true;
    TAuctionParameters Params;
    TAuctionParameters PrevParams;

    quint16 DrukToets() const { return drukToets_; }
    void SetDrukToets(quint16 key);
    int DenderTijd() const { return denderTijd_; }
    // A negative time is refused and the old one kept.
    bool SetDenderTijd(int milliseconds);
    TDrukKnopState DrukStatus() const { return drukStatus_; }
    int AfnameAantal() const { return afnameAantal_; }
    const QByteArray& Auction() const { return auction_; }
    const QByteArray& LotData() const { return lotData_; }
    const QByteArray& NextLotData() const { return nextLotData_; }
    const QByteArray& FourchettesDesPrixData() const { return fourchettesData_; }
    void SetFourchettesDesPrixData(const QByteArray& text);
    const TPriceBrackets& PriceBrackets() const { return brackets_; }

    int PressCount() const { return pressCount_; }
    int PrevPressCount() const { return prevPressCount_; }
    const QByteArray& HallBuyerId() const { return hallBuyerId_; }
    std::chrono::steady_clock::time_point LastStepTick() const { return lastStepTick_; }
    bool DownStartSeen() const { return downStartSeen_; }
    bool StepEventsMuted() const { return stepEventsMuted_; }
    bool BlockedForLot() const { return blockedForLot_; }
    bool PriceChangeHeld() const { return priceChangeHeld_; }
    bool ClockRunning() const { return stepTimer_.Enabled(); }
    bool DebounceRunning() const { return debounce_->IsActive(); }

    // The last general message.
    QByteArray GeneralText;
    int GeneralMsgType = 0;
    int GeneralMsgId = 0;

    // ---- events, raised only when assigned ----
    TOnOmhoogDraaiStatus OnOmhoogDraaiStatus;
    TOnKlokMode OnKlokMode;
    TOnSalesTypeChange OnSalesTypeChange;
    TOnKlokSpeedChange OnKlokSpeedChange;
    TOnKlokStepSizeChange OnKlokStepSizeChange;
    TOnCurrencyChange OnCurrencyChange;
    TOnPriceChange OnPriceChange;
    TOnPriceChange OnBeforePriceChange;
    TOnKlokStart OnKlokStart;
    TOnKlokStop OnKlokStop;
    TOnLotChanged OnLotChanged;
    TOnDirectionChange OnDirectionChange;
    TOnWinnaar OnWinnaar;
    TOnWaitForPress OnWaitForPress;
    TOnBolIndicatie OnBolIndicatie;
    TOnInternalKlokStap OnInternalKlokStap;
    TOnDrukKnopStatus OnDrukKnopStatus;
    TOnOmhoogDraaiBlockStatus OnOmhoogDraaiBlockStatus;
    TOnOmhoogDraaiLot OnOmhoogDraaiLot;
    TOnOmhoogDraaiNextLots OnOmhoogDraaiNextLots;
    TOnOmhoogDraaiTransactie OnOmhoogDraaiTransactie;
    TOnOmhoogDraaiClockStatus OnOmhoogDraaiClockStatus;
    TOnOmhoogDraaiFourchettesDesPrix OnOmhoogDraaiFourchettes;
    TOnOmhoogdraaiDrukkendeKopers OnOmhoogDraaiDrukkendeKopers;
    TOnOmhoogDraaiGeneralMessage OnOmhoogDraaiGeneralMessage;
    TOnOmhoogDraaiRealTimeLogging OnOmhoogDraaiRealTimeLogging;
    TOnRealTimeLoggingStatus OnRealTimeLoggingStatus;

    // Assigning the winner's event holds back the price of applied statuses until the next
    // clock start: the winner's price stays on the screen.
    const TOnOmhoogdraaiWinnaar& OnOmhoogdraaiWinnaar() const { return onOmhoogdraaiWinnaar_; }
    void SetOnOmhoogdraaiWinnaar(TOnOmhoogdraaiWinnaar handler);

    TEngineLog& Log() { return log_; }

private:
    using Parts = messaging::TQMXMessagePartsCollection;

    void ReceiveGroupMessage(const Parts& parts, const QByteArray& triggerName);
    messaging::TQMXMessageManager& Manager() const;
    void SendGroupMessage(QByteArrayView trigger, const std::function<void(Parts&)>& fill);
    void SendConfirmation(int buttonPress, int releaseTime, bool initieleKoop, int totalBuyers);
    int MillisecondsSinceLastStep() const;
    void HookRawFrames(messaging::TQMXMessageManager& manager);

    void HandleStatus(const Parts& parts);
    void HandleWinnaar(const Parts& parts);
    void HandleBlockStatus(const Parts& parts);
    void HandleLot(const Parts& parts);
    void HandleNextLots(const Parts& parts);
    void HandleTransactie(const Parts& parts);
    void HandleClockStatus(const Parts& parts);
    void HandleFourchettes(const Parts& parts);
    void HandleDrukkendeKopers(const Parts& parts);
    void HandleGeneralMessage(const Parts& parts);
    void HandleRealTimeLogging(const Parts& parts);
    void HandleRealTimeStatus(const Parts& parts);

    TEngineEnvironment environment_;
    TEngineLog log_;
    TStepTimer stepTimer_;
    std::unique_ptr<support::ITimer> debounce_;
    messaging::TQMXMessageManager* manager_ = nullptr;
    std::unique_ptr<IGroupOutlet> outlet_;

    QByteArray auction_ = QByteArrayLiteral("TAV");
    quint16 drukToets_ = 32;
    int denderTijd_ = 50;
    TDrukKnopState drukStatus_ = TDrukKnopState::dsReleased;
    int afnameAantal_ = 0;
    QByteArray lotData_;
    QByteArray nextLotData_;
    QByteArray fourchettesData_;
    TPriceBrackets brackets_{};
    int pressCount_ = 0;
    int prevPressCount_ = 0;
    QByteArray hallBuyerId_;
    std::chrono::steady_clock::time_point lastStepTick_;
    bool downStartSeen_ = false;
    bool stepEventsMuted_ = false;
    bool blockedForLot_ = false;
    bool priceChangeHeld_ = false;
    TOnOmhoogdraaiWinnaar onOmhoogdraaiWinnaar_;
};

// The identification of a clock step: "-", "D" or "U" for the direction, the lot number, and the
// price right-aligned in eight characters padded with "0" (D1200001500).
QByteArray BuildMsgIdentification(TSpinDirection direction, QByteArrayView lotNumber, int price);

} // namespace farbidder::engine
