#pragma once

#include <QByteArrayView>
#include <array>

namespace farbidder::engine {

// Up to a price limit (inclusive) the clock moves by the bracket's step.
struct TPriceBracket {
    int limit = 0;
    int step = 0;
    bool valid = false;
};

using TPriceBrackets = std::array<TPriceBracket, 10>;

// Whether the clock can move by the step in both directions: the lowest int has no negative, so a
// step of it from the gateway is taken as no step at all.
bool IsValidStep(int step);

// Parses "limit/step*limit/step*..." (final "*" optional). Pieces that are not two decimal
// integers, or whose step is not valid, are skipped; entries keep the order of the text, at most
// ten.
TPriceBrackets ParsePriceBrackets(QByteArrayView text);

// The step of the first valid bracket whose limit reaches the price, else the default step.
int StepForPrice(const TPriceBrackets& brackets, int price, int defaultStep);

} // namespace farbidder::engine
