/*
 * Holds the one process-wide TBuyKeyValues, created on first call and shared by reference.
 */
#include "engine/buykeyvalues.h"

namespace farbidder::engine {

TBuyKeyValues& BuyKeyValues()
{
    static TBuyKeyValues values;
    return values;
}

} // namespace farbidder::engine
