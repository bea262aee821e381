/*
 * Reads step names and computes clock prices from a step rule whose step depends on the price
 * bracket. StepAt gives the step at a price, never below 1, and Next applies it once up or down.
 * StepsBetween and PriceAfterUp repeat Next, and FinestStep finds the smallest step over a price
 * range.
 */
#include "hall/stepidentification.h"

#include <algorithm>
#include <limits>

namespace farbidder::hall {

using engine::TSpinDirection;

namespace {
constexpr qsizetype kPriceDigits = 8;
// A clock that would need more steps than this to get somewhere is not going there.
constexpr int kMaxSteps = 100000;
} // namespace

std::optional<TStepName> ReadStepName(QByteArrayView text, QByteArrayView lotNumber)
{
    // A name is a direction letter, then the lot number, then at least eight price digits. For
    // example, lot 'A12' and the name 'UA1200000350' give up and price 350.
    if (text.size() < 1 + lotNumber.size() + kPriceDigits)
        return std::nullopt;
    TStepName name;
    switch (text.front()) {
    case 'D':
        name.Direction = TSpinDirection::sdDown;
        break;
    case 'U':
        name.Direction = TSpinDirection::sdUp;
        break;
    default:
        return std::nullopt;
    }
    if (text.sliced(1, lotNumber.size()) != lotNumber)
        return std::nullopt;
    bool ok = false;
    name.Price = text.sliced(1 + lotNumber.size()).toInt(&ok);
    if (!ok)
        return std::nullopt;
    name.LotNumber = lotNumber.toByteArray();
    return name;
}

int TStepRule::StepAt(int price) const
{
    // The step is at least 1, so a bracket table giving zero or less cannot stall the loops that
    // call Next.
    return std::max(1, engine::StepForPrice(Brackets, price, DefaultStep));
}

int TStepRule::Next(int price, TSpinDirection direction, int minimum) const
{
    if (direction == TSpinDirection::sdUp)
        return price + StepAt(price);
    if (direction == TSpinDirection::sdDown)
        return std::max(minimum, price - StepAt(price));
    return price;
}

std::optional<int> TStepRule::StepsBetween(int from, int to, TSpinDirection direction,
                                           int minimum) const
{
    const bool down = direction == TSpinDirection::sdDown;
    if (direction == TSpinDirection::sdNone || (down ? to > from : to < from))
        return std::nullopt;
    int price = from;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        // Steps are counted until the target is reached or passed. With step 5, going down from
        // 100 to 88 passes 95, 90 and 85, giving 3.
        if (down ? price <= to : price >= to)
            return steps;
        const int next = Next(price, direction, minimum);
        // Going down stops at minimum, so if minimum lies above the target the price stops moving
        // and no count is returned.
        if (next == price)
            return std::nullopt;
        price = next;
    }
    return std::nullopt;
}

int TStepRule::FinestStep(int low, int high) const
{
    int finest = std::min(StepAt(low), StepAt(high));
    int highestLimit = std::numeric_limits<int>::min();
    for (const engine::TPriceBracket& bracket : Brackets) {
        if (!bracket.valid)
            continue;
        highestLimit = std::max(highestLimit, bracket.limit);
        // The step changes only where a bracket ends.
        if (bracket.limit >= low && bracket.limit < high)
            finest = std::min({finest, StepAt(bracket.limit), StepAt(bracket.limit + 1)});
    }
    // When high lies above every valid bracket limit, or no bracket is valid, the default step is
    // returned instead of the finest one found.
    return high > highestLimit ? std::max(1, DefaultStep) : finest;
}

int TStepRule::PriceAfterUp(int from, int steps) const
{
    int price = from;
    // Going up, the minimum has no effect; zero or negative steps return from unchanged.
    for (int i = 0; i < steps; ++i)
        price = Next(price, TSpinDirection::sdUp, price);
    return price;
}

} // namespace farbidder::hall
