#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace farbidder::engine {

enum class TKlokStatus : quint8 { ksNone, ksStopped, ksRunning, ksWaitForPress };
enum class TSpinDirection : quint8 { sdNone, sdDown, sdUp };
// "All" states come from a key held with Shift, Ctrl or Alt: the buyer takes everything.
enum class TDrukKnopState : quint8 { dsReleased, dsPressed, dsReleasedAll, dspressedAll };

// Number of lit indicator dots during the wait at the minimum price, 0 to 3.
using TBolIdentificatie = quint8;

inline bool IsPressed(TDrukKnopState state)
{
    return state == TDrukKnopState::dsPressed || state == TDrukKnopState::dspressedAll;
}

inline bool IsAllState(TDrukKnopState state)
{
    return state == TDrukKnopState::dsReleasedAll || state == TDrukKnopState::dspressedAll;
}

// Wire numbers outside the enumerations are taken as "none": such a status neither starts nor
// stops the clock and steps in no direction.
TKlokStatus KlokStatusFromWire(int value);
TSpinDirection SpinDirectionFromWire(int value);

// The clock status as the gateway last sent it.
struct TAuctionParameters {
    QByteArray Auction;
    QByteArray LotNumber;
    int Price = 0;
    int PriceDecimals = 0;
    int Currency = 0;
    TKlokStatus Mode = TKlokStatus::ksNone;
    QByteArray SalesType;
    int StepSize = 0;
    TSpinDirection Direction = TSpinDirection::sdNone;
    int ClockSpeed = 0;
    TBolIdentificatie MinimumIndication = 0;
    int SnapProtection = 0;
    int SalesPriceInterval = 0;
    int SalesTypeInterval = 0;
    QByteArray MsgIdentification;
    QByteArray BuyerNo;
    QByteArray BuyerCluster;
    int MinPrice = 0;
    int BuyerDisplayType = 0;
    int AfnameAantal = 0;

    bool operator==(const TAuctionParameters&) const = default;
};

} // namespace farbidder::engine
