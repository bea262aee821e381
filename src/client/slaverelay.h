#pragma once

#include "client/hallrelayqueue.h"
#include "client/clockslaverelay.h"
#include "protocol/hallcomponent.h"
#include "support/timer.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace farbidder::support {
class TRegInst;
}

namespace farbidder::app {

class TLoginProcedure;
class TdmKlok;

// The multicast groups of the hall's two clocks on the hall's connection "ZaVuze".
struct TSlaveHallGroups {
    QByteArray Clock1 = QByteArrayLiteral("225.5.105.1");
    QByteArray Clock2 = QByteArrayLiteral("225.5.105.2");
};

// Slave mode: the client, unattended in the hall, follows one fixed clock and repeats that
// clock's events to the hall's displays through the hall protocol, unless the clock it follows
// is the hall's own clock; presses on the hall's push-button board are fed into the clock as
// presses of hall buyers. While it lives the controller is in slave mode.
class TSlaveRelay final : public IKlokSlaveRelay {
public:
    // The id the client takes in the hall, as sender of every hall message.
    static constexpr const char* LocalBuyerId = "LOCALBUYER";
    // The hall network id of a clock: "2201C1", "2201C2".
    static QByteArray HallNetworkId(int clock);
    // The clock a slave follows for the command line's auction code: 2 for "DI", else 1.
    static int FollowedClockOf(const QString& auctionCode);

    // The hall's own clock and the clock followed come from the command line's auction code.
    // The timers pace the relays (THallRelayQueue).
    TSlaveRelay(TdmKlok& klok, const support::TRegInst& settings, TSlaveHallGroups groups = {},
                const support::TimerFactory& timers = support::QtTimerFactory());
    ~TSlaveRelay() override;
    TSlaveRelay(const TSlaveRelay&) = delete;
    TSlaveRelay& operator=(const TSlaveRelay&) = delete;

    // At every log-in, before connecting: the client joins the hall as a clock that sends to
    // both hall clocks.
    void SetUpHall();

    // ---- IKlokSlaveRelay ----
    bool AcceptsClock(int clock) const override { return clock == followedClock_; }
    void GatewaySetUp(int clock) override;
    void ActiveClockClosed(int clock) override;
    void CreditLimit(const QByteArray& buyerId, bool locked, int limit) override;
    void KlokStart() override;
    void KlokStap() override;
    void BeforeBolIndicatie() override;
    void AfterBolIndicatie(int indication) override;
    void Winnaar(const QByteArray& buyer, int price) override;
    void Lot(const QByteArray& lotData) override;
    void NextLots(const QByteArray& nextLotData) override;
    void GeneralMessage(const QByteArray& text, int msgType, int msgId) override;
    void BoardPress(int desk) override;

private:
    int ActiveClock();
    // The hall clock a relay goes to: the followed clock's, unless it is the hall's own clock.
    std::optional<QByteArray> Destination();
    bool ShowBuyerName() const;
    QByteArray HallBuyerOfDesk(int desk) const;
    // The board's presses as the engine's hall press count, with the buyer id of the desk
    // chosen first when there is one.
    void TakeBoardPresses();
    // Every relay goes through the queue: the hall's multicast is slower than the clock.
    void Relay(THallRelayKind kind, const QByteArray& key,
               std::function<void(protocol::TViloSqerlo_Local& hall)> send);

    TdmKlok& klok_;
    TSlaveHallGroups groups_;
    int hallClock_;
    int followedClock_;
    THallRelayQueue queue_;
};

// Slave mode when the command line asked for it (null otherwise): the relay on the controller,
// and the hall set up at every log-in.
std::unique_ptr<TSlaveRelay> StartSlaveMode(TdmKlok& klok, TLoginProcedure& login,
                                            const support::TRegInst& settings,
                                            TSlaveHallGroups groups = {});

} // namespace farbidder::app
