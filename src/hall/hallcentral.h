#pragma once

#include "hall/buyerserver.h"
#include "hall/centralmulticast.h"
#include "hall/hallconfig.h"

#include <QHash>
#include <memory>
#include <optional>

namespace farbidder::hall {

// The central auction system ("VEngine") as the hall plays it: checks log-ins against the
// buyer table, tells logged-in buyers about the open clocks, answers check-alives, follows
// clock changes and log-outs, and announces sales and the end of each clock's auction. A
// buyer whose line drops is logged out, so that he can log in again; a line that is not logged
// in is told so when it checks whether the central system is alive.
class THallCentral {
public:
    // The log-in results as the buyer's client reads them.
    enum LoginResult {
        Accepted = 1,
        AcceptedNoClock,
        AlreadyLoggedIn,
        UnknownBuyer,
        WrongPassword,
        Refused
    };

    THallCentral(const THallConfig& config, TEventLog& log, support::TimerFactory timers);
    ~THallCentral();

    bool Open(QString& error);
    void Close();

    // Which clocks are open; set by the hall.
    std::function<bool(int clock)> IsClockOpen;
    // A buyer who may no longer buy at the clock (0: at any): logged out, or refused by the
    // buyer data.
    std::function<void(const QByteArray& buyer, int clock)> OnMayNotBuy;
    // The faults the admin sets; late answers go by the clock.
    void UseFaults(const THallFaults& faults, support::SteadyClock clock);

    bool IsLoggedIn(QByteArrayView buyer) const;
    // The logged-in buyer behind a network id, or null.
    const THallBuyer* LoggedInBuyer(QByteArrayView buyer) const;
    bool MayBuy(QByteArrayView buyer, int clock) const;
    QByteArrayList LoggedIn() const;
    int ClockOf(QByteArrayView buyer) const;

    // ---- what the central system sends ----
    void AnnounceSale(int clock, const THallLot& lot);
    void AnnounceOffer(int clock, const THallLot& lot);
    void AnnounceClosed(int clock, int endingTime);
    // The clock's buyer data, information and settings to one logged-in buyer, or to all of
    // them and the multicast group for "ALL": a clock that opens or moves. How many buyers got
    // them.
    int AnnounceClock(const TGatewayConfig& gateway, const QByteArray& target = "ALL");
    // Its settings as they changed.
    void AnnounceSettings(const TGatewayConfig& gateway);
    // The buyers a message for `target` goes to: one logged-in buyer, or all of them for "ALL".
    QByteArrayList Targets(const QByteArray& target) const;
    void SendBuyerData(const QByteArray& buyer, int clock, bool allowed);
    void Drop(const QByteArray& buyer);
    // What the buyer's next log-in responses give as the current (offered) and the work
    // (forced) version; "ALL" for every buyer.
    void SetVersions(const QByteArray& buyer, int current, int work);

    TBuyerServer& Server() { return server_; }
    protocol::TVILOSqErLo& Component() { return server_.Component(); }

private:
    struct Session {
        const THallBuyer* Buyer = nullptr;
        QByteArray Id;      // as the buyer joined: what messages to him are addressed to
        QByteArray LoginId; // as he logged in
        int Clock = 0;
        QHash<int, bool> Allowed;
    };
    struct Versions {
        int Current = 0;
        int Work = 0;
    };

    void Login(const QByteArray& sender, const QByteArray& clusterId, const QByteArray& password,
               int version);
    void AnswerLogin(const QByteArray& sender, const QByteArray& clusterId,
                     const QByteArray& password, int version);
    LoginResult Check(const QByteArray& joinedAs, const THallBuyer* buyer,
                      const QByteArray& clusterId, const QByteArray& password) const;
    void SendLoginResponse(const QByteArray& sender, LoginResult result, const THallBuyer* buyer);
    void CheckAlive(const QByteArray& sender, const QByteArray& id);
    void Logout(const QByteArray& sender, const char* why);
    void SendClock(const QByteArray& buyer, const TGatewayConfig& gateway);
    void SweepLostLines();
    bool IgnoresJoin(QByteArrayView frame);
    Session* SessionOf(QByteArrayView buyer);
    const Session* SessionOf(QByteArrayView buyer) const;

    const THallConfig& config_;
    TEventLog& log_;
    TBuyerServer server_;
    TCentralMulticast multicast_;
    support::TimerFactory timers_;
    std::unique_ptr<support::ITimer> sweep_;
    const THallFaults* faults_ = nullptr;
    std::unique_ptr<TDeferredCalls> lateAnswers_;
    TPerBuyer<std::optional<Versions>> versions_;
    QHash<QByteArray, Session> sessions_; // by the upper-cased id the buyer joined with
};

} // namespace farbidder::hall
