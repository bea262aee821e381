#pragma once

#include "client/clockenvironment.h"
#include "client/clockhost.h"
#include "client/clockslaverelay.h"
#include "client/loginvalues.h"
#include "devices/buttonboard48.h"
#include "client/clockscreenlogic.h"
#include "engine/clockengine.h"
#include "protocol/clockcomponent.h"
#include "protocol/hallcomponent.h"
#include "serverdata/dataservermodule.h"
#include "support/logger.h"
#include "support/translation.h"
#include "support/trafficencryption.h"

#include <QStringList>
#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace farbidder::app {

// A message named a clock the hall does not have; the message is dropped before it changed
// anything.
class EKlokError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The clock controller: owns the clock protocol component through which everything with the
// central system and the gateway engines passes, the clock engine, the hall protocol and the
// hall's push-button board; keeps the log-in and per-clock state; watches the line; and turns
// every protocol and engine event into calls on the clock screen and the main window.
//
// The screen and the main window are attached after creation (the screen needs the context this
// controller owns); both must be attached before the first log-in, and until then no event
// reaches them.
class TdmKlok {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::milliseconds CheckAliveInterval{30000};
    static constexpr std::chrono::milliseconds CheckAliveAnswerWait{3000};
    static constexpr std::chrono::milliseconds ReloginDelay{100};
    // Consecutive check-alive rounds without an answer that make a bad line.
    static constexpr int BadLineRounds = 3;
    // The central-status text while the central system has stopped answering.
    static const QString SilentCentralStatus;
    // The serial number of the hall's push-button board.
    static constexpr int BoardSerialNumber = 385;

    explicit TdmKlok(serverdata::TdmAsta& asta,
                     TKlokEnvironment environment = TKlokEnvironment::System());
    ~TdmKlok();
    TdmKlok(const TdmKlok&) = delete;
    TdmKlok& operator=(const TdmKlok&) = delete;

    void SetHost(IKlokHost& host);
    // Builds the clock-screen logic on the screen.
    void SetScreen(display::IKlokScherm& screen);
    // Slave mode when a relay is set; null returns to the off-site buyer.
    void SetSlaveRelay(IKlokSlaveRelay* relay);

    // ---- state shared with the log-in procedure and the main window ----
    TLoginValues Login;
    bool LoggedIn = false;
    // The central system answered the join on its line: the address it sees us under is known.
    std::function<void()> OnCentralJoined;
    bool ClockRunning() const { return clockRunning_; }
    bool ClockSteppingEnabled() const { return clockSteppingEnabled_; }
    display::TKlokSchermContext& Context() { return context_; }
    // The hall's button list: desk number=buyer id pairs, read in slave mode.
    QStringList HallButtons;

    // ---- operations ----
    // Measures the line again now and keeps watching it every 30 s.
    void StartConnectionMonitor();
    // Stops watching the line (at log-out).
    void StopConnectionMonitor();
    // Milliseconds since start on the monotonic clock, rounded, within 32 bits.
    int ElapsedMs(TimePoint start) const;
    // The push-button board off and the local clock stopped.
    void StopClockFollowing();
    // Follows another clock (0 stops following): the screen shows it and the central system is
    // told; its gateway is connected when the central system sends its information.
    void SelectClock(int clock);
    // A message of the controller's word list in the active language.
    QString Text(const QString& key) const { return words_.Lookup(key); }
    int ApplicationVersion() const { return component_.ApplicationVersion; }

    // ---- owned components ----
    protocol::TVILOSqErLo& Component() { return component_; }
    engine::TOmhoogDraaiEngine& Engine() { return engine_; }
    protocol::TViloSqerlo_Local& LocalClock() { return localClock_; }
    devices::TQMX_48DI& LocalBuyers() { return localBuyers_; }
    display::TfrmKloklogic& Logic() { return *logic_; }
    support::TBaseMultiLang& Words() { return words_; }
    // Null unless the command line asked for the diagnostic log.
    support::TQMX_Logger* Logger() { return logger_.get(); }

private:
    display::IKlokScherm& Screen() { return logic_->Screen(); }
    bool Attached() const { return host_ && logic_; }
    // A handler that does nothing until the screen and the main window are attached.
    template <typename Handler> auto WhenAttached(Handler handler)
    {
        return [this, handler](auto&&... arguments) {
            if (Attached())
                handler(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    // creation
    void ConfigureComponents();
    void WireComponent();
    void WireEngine();
    void CreateLogger();
    void LogLine(messaging::TQMXDataDirection direction, const QByteArray& address,
                 const QByteArray& text);

    // the line (klokmonitor.cpp)
    void MonitoringPass(bool byTimer);
    void CheckAliveAnswerOverdue();
    void CheckAliveAnswered();
    void LineCheckAnswered();
    void CountUnansweredLineCheck(int activeClock);
    void ShowLineQuality();
    void EndSessionForBadLine();
    void ForgetLineCheck();

    // the central system (klokprotocol.cpp)
    void ClockInfo(int clock, const QByteArray& auctionName, const QByteArray& ipAddressClock,
                   const QByteArray& gatewayPrivateIp, const QByteArray& clusterId);
    void OpenGatewayLine(const QByteArray& address);
    void RegisterGateway(const QByteArray& address, const QByteArray& clusterId);
    void AuctionClosed(int clock, int endingTime);
    void ClockBuyerData(const QByteArray& clusterId, int clock, const QByteArray& buyerId,
                        bool allowed, const QByteArray& extraData);
    void ApplyBuyerData(int clock);
    void ApplyBuyBlock();
    // A received number that no clock can take: the message is refused and the reason reported.
    void RefuseNumber(const QByteArray& what, int value);
    void GotoClockZero(int clock);
    void RequestRelogin();
    void ShowPause(const QByteArray& pauseText);

    // the clock engine (klokengine.cpp)
    void KlokStart();
    void KlokStep();
    void ShowStatus(const engine::TAuctionParameters& status);
    void ShowWinner(const QByteArray& buyer, const QByteArray& clusterId, int price);
    void ShowLot(const QByteArray& lotData);
    void ShowPressingBuyers(int home, int hall);
    void ShowPressStatus(engine::TDrukKnopState state);
    void ShowBallIndication(int indication);
    void ShowBlockStatus(int blockStatus);

    TKlokEnvironment environment_;
    serverdata::TdmAsta& asta_;
    IKlokHost* host_ = nullptr;
    IKlokSlaveRelay* slave_ = nullptr;
    support::TQmxEncryption cipher_;
    display::TKlokSchermContext context_;
    support::TBaseMultiLang words_;
    std::unique_ptr<support::TQMX_Logger> logger_;
    // Declared before the engine, which sends through it until it is gone.
    protocol::TVILOSqErLo component_;
    engine::TOmhoogDraaiEngine engine_;
    protocol::TViloSqerlo_Local localClock_;
    devices::TQMX_48DI localBuyers_;
    std::unique_ptr<display::TfrmKloklogic> logic_;
    std::unique_ptr<support::ITimer> checkAlive_;
    std::unique_ptr<support::ITimer> checkAliveTimeout_;
    std::unique_ptr<support::ITimer> relogin_;

    bool clockRunning_ = false;
    bool clockSteppingEnabled_ = false;
    // Per clock, whether the central system lets this buyer buy there.
    std::array<bool, 3> buyAllowed_{true, true, true};
    // The gateway blocks this buyer (block status 1) until it says otherwise.
    bool gatewayBlocked_ = false;

    // The line: consecutive unanswered check-alive rounds; 1 while a CheckAlive or a LineCheck
    // is unanswered, 2 once answered; when the oldest unanswered LineCheck left.
    int checkAliveFailures_ = 0;
    int checkAliveState_ = 0;
    int lineCheckState_ = 0;
    TimePoint lineCheckStart_{};
    // A timer pass sent another LineCheck while one was unanswered: the line was away.
    bool lineCheckResent_ = false;
    // The central system has not answered for BadLineRounds rounds while the buyer watched.
    bool centralSilent_ = false;
};

} // namespace farbidder::app
