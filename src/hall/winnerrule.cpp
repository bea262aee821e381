/*
 * Compares presses as (Step, ReactionMs, Arrival) tuples; min_element keeps the first of equal
 * presses.
 */
#include "hall/winnerrule.h"

#include <algorithm>
#include <tuple>

namespace farbidder::hall {

std::optional<TPress> ChooseWinner(const QList<TPress>& presses)
{
    const auto best =
        std::min_element(presses.begin(), presses.end(), [](const TPress& a, const TPress& b) {
            return std::tie(a.Step, a.ReactionMs, a.Arrival) <
                   std::tie(b.Step, b.ReactionMs, b.Arrival);
        });
    // An empty list gives no winner.
    if (best == presses.end())
        return std::nullopt;
    return *best;
}

} // namespace farbidder::hall
