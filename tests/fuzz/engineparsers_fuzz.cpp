// The engine's parsers of what the auction sends: the lot, the next lots, the transactions and
// the price brackets, and the field formatters the screens show them with. Every one takes the
// same bytes; none may crash, and a bracket table always yields a step for any price.
#include "engine/lotformats.h"
#include "engine/pricebrackets.h"

#include <cstdint>
#include <cstdlib>

using namespace farbidder::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const QByteArray& field : LotFields(text)) {
        CentsText(field);
        WeightText(field);
        TypeCodeOf(field);
    }
    NextLotRecords(text);
    TransactionRecords(text);

    const TPriceBrackets brackets = ParsePriceBrackets(text);
    for (const int price : {0, 1, 99, 100, 12345, 1000000, -1})
        StepForPrice(brackets, price, 1);
    return 0;
}
