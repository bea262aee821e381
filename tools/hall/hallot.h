#pragma once

#include <QByteArray>
#include <QList>

namespace farbidder::hall {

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
    QByteArray BuyerCluster; // network id of an off-site buyer; empty for a buyer on the floor
    int SoldPrice = 0;

    void ResetOutcome()
    {
        Outcome = TLotOutcome::Pending;
        BuyerCode.clear();
        BuyerCluster.clear();
        SoldPrice = 0;
    }
    QByteArray Field(qsizetype index) const { return Fields.value(index); }
    // The fields joined by "#", as the lot data of the lot message carries them (without the
    // two closing characters).
    QByteArray LotData() const { return Fields.join('#'); }
};

// The positions the hall gives to fields that the buyer's screen carries but does not show.
namespace hallfield {
constexpr qsizetype Clock = 1;
constexpr qsizetype SalesType = 2;
} // namespace hallfield

} // namespace farbidder::hall
