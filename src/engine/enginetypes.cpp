/*
 * Converts wire integers into the clock enumerations, bounding each by its last enumerator: a Mode
 * of 7 or -1 becomes ksNone, and a Direction of 2 becomes sdUp.
 */
#include "engine/enginetypes.h"

namespace farbidder::engine {

TKlokStatus KlokStatusFromWire(int value)
{
    if (value < 0 || value > static_cast<int>(TKlokStatus::ksWaitForPress))
        return TKlokStatus::ksNone;
    return static_cast<TKlokStatus>(value);
}

TSpinDirection SpinDirectionFromWire(int value)
{
    if (value < 0 || value > static_cast<int>(TSpinDirection::sdUp))
        return TSpinDirection::sdNone;
    return static_cast<TSpinDirection>(value);
}

} // namespace farbidder::engine
