/*
 * Simulates the floor's buyers from one Mersenne Twister, seeded from the settings or, for seed 0,
 * from std::random_device. For each of Count buyers, BidsFor draws whether he takes part and where
 * between the lot's minimum and starting prices his limit and press prices lie. Only the buyers
 * who take part become bids.
 */
#include "hall/floorbuyers.h"

#include <algorithm>

namespace farbidder::hall {

TFloorBuyers::TFloorBuyers(const TFloorSettings& settings)
    : settings_(settings), random_(settings.Seed != 0 ? settings.Seed : std::random_device{}())
{
    // Eagerness outside 0 to 1 is clamped, so the chance and worth formulas below stay in their
    // ranges.
    settings_.Eagerness = std::clamp(settings_.Eagerness, 0.0, 1.0);
}

QByteArray TFloorBuyers::CodeOf(int index)
{
    return QByteArray::number(5001 + index);
}

QByteArray TFloorBuyers::NameOf(int index)
{
    return "SALLE " + QByteArray::number(index + 1);
}

double TFloorBuyers::Uniform(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random_);
}

QList<TFloorBid> TFloorBuyers::BidsFor(const THallLot& lot)
{
    QList<TFloorBid> bids;
    const double eagerness = settings_.Eagerness;
    const double span = lot.StartPrice - lot.MinPrice;
    for (int i = 0; i < settings_.Count; ++i) {
        // Every draw is made whether or not the buyer bids, so one buyer's choice does not
        // change what the others draw.
        const bool takesPart = Uniform(0.0, 1.0) < 0.25 + 0.65 * eagerness;
        // At eagerness 0.5, worth is 0.425 plus a draw from -0.15 to 0.25, so from 0.275 to 0.675
        // of the span. The cap of 0.98 keeps the limit below the starting price when the span is
        // positive.
        const double worth = std::clamp(0.15 + 0.55 * eagerness + Uniform(-0.15, 0.25), 0.0, 0.98);
        const double greed = Uniform(0.0, 0.08);
        const int reaction = static_cast<int>(Uniform(120.0, 450.0));
        if (!takesPart)
            continue;
        TFloorBid bid;
        bid.BuyerCode = CodeOf(i);
        bid.BuyerName = NameOf(i);
        // Example: minimum 100, start 300, worth 0.5 and greed 0.05 give a limit of 100 + 100 =
        // 200 and a press price of 200 - 10 = 190. The press price is never below the minimum.
        bid.LimitPrice = lot.MinPrice + static_cast<int>(span * worth);
        bid.PressPrice = std::max(lot.MinPrice, bid.LimitPrice - static_cast<int>(span * greed));
        bid.ReactionMs = reaction;
        bids.append(bid);
    }
    return bids;
}

} // namespace farbidder::hall
