#pragma once

#include "engine/enginetypes.h"
#include "engine/pricebrackets.h"

#include <optional>

namespace farbidder::hall {

// The step a buyer names in a confirmation: direction letter, lot number, price in 8 digits
// ("D1200001500"), exactly as the buyer's clock builds it.
struct TStepName {
    engine::TSpinDirection Direction = engine::TSpinDirection::sdNone;
    QByteArray LotNumber;
    int Price = 0;
};

// Empty when the text is not a step name of the given lot.
std::optional<TStepName> ReadStepName(QByteArrayView text, QByteArrayView lotNumber);

// How a clock moves: by the first bracket whose limit reaches the price, else by the default
// step; the same rule the buyer's clock follows, so both count the same steps.
struct TStepRule {
    engine::TPriceBrackets Brackets{};
    int DefaultStep = 10;

    int StepAt(int price) const;
    // The price after one step, never below the minimum when falling.
    int Next(int price, engine::TSpinDirection direction, int minimum) const;
    // How many steps the clock needs from `from` to reach `to` (or pass it); nothing when it
    // cannot get there in that direction.
    std::optional<int> StepsBetween(int from, int to, engine::TSpinDirection direction,
                                    int minimum) const;
    // The step a status names for a run over the prices from `low` to `high`: the finest step
    // made there, so every price of the run is a whole number of it (the buyers' screens round
    // the price down to the status's step). Above the last bracket the buyers' clocks step by
    // the status's step itself, so a run that goes there names the default step.
    int FinestStep(int low, int high) const;
    // The highest price an upward run from `from` reaches in `steps` steps.
    int PriceAfterUp(int from, int steps) const;
};

} // namespace farbidder::hall
