#pragma once

#include <QByteArray>

namespace farbidder::app {

// Slave mode: the client, unattended in the hall, follows one fixed clock and repeats its events
// to the hall's displays. The clock controller calls a relay at exactly these places and only
// when one is set; without a relay the client is an ordinary off-site buyer.
class IKlokSlaveRelay {
public:
    virtual ~IKlokSlaveRelay() = default;

    // ---- clock protocol ----
    // Clock information for any other clock than the followed one is ignored.
    virtual bool AcceptsClock(int clock) const = 0;
    // After the gateway of the followed clock was set up (a gateway connection that exists is
    // kept in slave mode rather than made again).
    virtual void GatewaySetUp(int clock) = 0;
    // AuctionClosed for the active clock; nothing of the normal handling happens.
    virtual void ActiveClockClosed(int clock) = 0;
    virtual void CreditLimit(const QByteArray& buyerId, bool locked, int limit) = 0;

    // ---- clock engine, each after or around the screen update as named ----
    // Instead of switching the push-button board off.
    virtual void KlokStart() = 0;
    // At each step shown, before the price is shown.
    virtual void KlokStap() = 0;
    virtual void BeforeBolIndicatie() = 0;
    virtual void AfterBolIndicatie(int indication) = 0;
    virtual void Winnaar(const QByteArray& buyer, int price) = 0;
    // The lot data without its last two characters.
    virtual void Lot(const QByteArray& lotData) = 0;
    virtual void NextLots(const QByteArray& nextLotData) = 0;
    virtual void GeneralMessage(const QByteArray& text, int msgType, int msgId) = 0;

    // ---- the hall's push-button board ----
    // A press on the board (desk -1: the presses ended).
    virtual void BoardPress(int desk) = 0;
};

} // namespace farbidder::app
