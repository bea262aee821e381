#pragma once

#include "hall/lot.h"

#include <QList>
#include <functional>
#include <random>

namespace farbidder::hall {

// What one buyer on the floor will do for a lot: press once the falling clock reaches
// PressPrice, and in an upward phase hold on up to LimitPrice.
struct TFloorBid {
    QByteArray BuyerCode;
    int PressPrice = 0;
    int LimitPrice = 0;
    int ReactionMs = 0;
    QByteArray BuyerName;
};

// The floor's bids for the lot about to go on the clock.
using TFloorBidSource = std::function<QList<TFloorBid>(const THallLot&)>;

struct TFloorSettings {
    int Count = 6;
    double Eagerness = 0.5; // 0 hardly ever bids, low; 1 nearly always bids, high
    unsigned Seed = 0;      // 0: a new sale every run
};

// Simulated buyers on the floor: each draws, per lot, whether he bids and the price he thinks
// the lot is worth, somewhere between the minimum and the starting price, so auctions run to
// their end without anybody at a screen. Codes are "5001", "5002", ..., short names "SALLE 1",
// "SALLE 2", ...
class TFloorBuyers {
public:
    explicit TFloorBuyers(const TFloorSettings& settings);
    QList<TFloorBid> BidsFor(const THallLot& lot);
    static QByteArray CodeOf(int index);
    static QByteArray NameOf(int index);

private:
    double Uniform(double low, double high);

    TFloorSettings settings_;
    std::mt19937 random_;
};

} // namespace farbidder::hall
