#pragma once

#include <QByteArrayView>
#include <array>
#include <functional>

namespace farbidder::engine {

// Up to a price limit (inclusive) the clock moves by the bracket's step.
struct TPriceBracket {
    int limit = 0;
    int step = 0;
    bool valid = false;
};

using TPriceBrackets = std::array<TPriceBracket, 10>;

// Whether a clock can step by it: a step moves the price the way the clock runs, never back.
bool IsValidStep(int step);

// Parses "limit/step*limit/step*..." (final "*" optional). Pieces that are not two decimal
// integers are skipped; so are pieces whose step is not valid, and each of those is handed to
// `refused`. Entries keep the order of the text, at most ten.
TPriceBrackets ParsePriceBrackets(QByteArrayView text,
                                  const std::function<void(QByteArrayView piece)>& refused = {});

// The step of the first valid bracket whose limit reaches the price, else the default step.
int StepForPrice(const TPriceBrackets& brackets, int price, int defaultStep);

} // namespace farbidder::engine
