#pragma once

#include <QByteArray>
#include <QList>

namespace farbidder::hall {

// The buyer taking a lot withdrawn at its minimum price.
inline constexpr char kWithdrawnBuyer[] = "MINPRICE";

// Where a lot of the catalogue stands in the sale.
enum class TLotOutcome { Pending, OnClock, Sold, Withdrawn };

// One lot as the gateway sends it: the 26 "#"-separated fields of the lot data (8-bit text,
// Latin-1), the values the clock runs on, and what became of it.
struct THallLot {
    QList<QByteArray> Fields;
    int Clock = 0;
    QByteArray SalesType;
    QByteArray LotNumber;
    int MinPrice = 0;
    int StartPrice = 0;
    int Boxes = 0;
    double WeightKg = 0.0;

    TLotOutcome Outcome = TLotOutcome::Pending;
    QByteArray BuyerCode;
    QByteArray BuyerName;    // the buyer's short name
    QByteArray BuyerCluster; // network id of an off-site buyer; empty for a buyer on the floor
    int SoldPrice = 0;

    void ResetOutcome()
    {
        Outcome = TLotOutcome::Pending;
        BuyerCode.clear();
        BuyerName.clear();
        BuyerCluster.clear();
        SoldPrice = 0;
    }
    QByteArray Field(qsizetype index) const { return Fields.value(index); }
    // The fields joined by "#", as the catalogue holds them.
    QByteArray LotData() const { return Fields.join('#'); }
    // The buyer as the buyers' screens read him: code, "#", short name; a withdrawal names
    // only its pseudo-buyer.
    QByteArray BuyerText() const { return BuyerTextOf(BuyerCode, BuyerName); }

    static QByteArray BuyerTextOf(const QByteArray& code, const QByteArray& name)
    {
        return code == kWithdrawnBuyer ? code : code + '#' + name;
    }
};

// Fields 1 and 2 of a catalogue line: the clock and the sale method. The lot text buyers get
// carries the auction code and the sale code there instead, as a slave clock relays them.
namespace hallfield {
constexpr qsizetype Clock = 1;
constexpr qsizetype SalesType = 2;
constexpr qsizetype AuctionCode = 1;
constexpr qsizetype SaleCode = 2;
} // namespace hallfield

} // namespace farbidder::hall
