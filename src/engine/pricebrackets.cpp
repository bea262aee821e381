/*
 * Reads the clock's price brackets from text into a ten-slot table, and picks the step for a price
 * from that table.
 */
#include "engine/pricebrackets.h"

#include "engine/lotformats.h"

namespace farbidder::engine {

bool IsValidStep(int step)
{
    return step >= 0;
}

TPriceBrackets ParsePriceBrackets(QByteArrayView text,
                                  const std::function<void(QByteArrayView piece)>& refused)
{
    TPriceBrackets brackets{};
    size_t filled = 0;
    for (const QByteArrayView piece : SplitText(text, '*')) {
        // Pieces after the tenth accepted bracket are never read, so none of them reaches
        // `refused`.
        if (filled == brackets.size())
            break;
        const qsizetype slash = piece.indexOf('/');
        if (slash < 0)
            continue;
        bool limitOk = false;
        bool stepOk = false;
        const int limit = piece.first(slash).toInt(&limitOk);
        const int step = piece.sliced(slash + 1).toInt(&stepOk);
        if (!limitOk || !stepOk)
            continue;
        if (IsValidStep(step))
            brackets[filled++] = {limit, step, true};
        else if (refused)
            refused(piece);
    }
    return brackets;
}

int StepForPrice(const TPriceBrackets& brackets, int price, int defaultStep)
{
    for (const TPriceBracket& bracket : brackets) {
        // The first match in table order wins: with 100/1*1000/5, price 100 steps by 1, 101 by 5
        // and 2000 by the default.
        if (bracket.valid && bracket.limit >= price)
            return bracket.step;
    }
    return defaultStep;
}

} // namespace farbidder::engine
