#pragma once

#include "buyerserver.h"
#include "hallconfig.h"

#include <QHash>
#include <memory>

namespace farbidder::hall {

// The central auction system ("VEngine") as the hall plays it: checks log-ins against the
// buyer table, tells logged-in buyers about the open clocks, answers check-alives, follows
// clock changes and log-outs, and announces sales and the end of each clock's auction. A
// buyer whose line drops is logged out, so that he can log in again.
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
    // The buyers a message for `target` goes to: one logged-in buyer, or all of them for "ALL".
    QByteArrayList Targets(const QByteArray& target) const;
    void SendBuyerData(const QByteArray& buyer, int clock, bool allowed);
    void Drop(const QByteArray& buyer);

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

    void Login(const QByteArray& sender, const QByteArray& clusterId, const QByteArray& password,
               int version);
    void Logout(const QByteArray& sender, const char* why);
    void SendClock(const QByteArray& buyer, const TGatewayConfig& gateway);
    void SweepLostLines();
    Session* SessionOf(QByteArrayView buyer);
    const Session* SessionOf(QByteArrayView buyer) const;

    const THallConfig& config_;
    TEventLog& log_;
    TBuyerServer server_;
    std::unique_ptr<support::ITimer> sweep_;
    QHash<QByteArray, Session> sessions_; // by the upper-cased id the buyer joined with
};

} // namespace farbidder::hall
