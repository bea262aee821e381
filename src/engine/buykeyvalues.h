#pragma once

#include "engine/enginetypes.h"

#include <functional>

namespace farbidder::engine {

// The values the buy key, the engine, the clock controller and the clock screen share for the
// whole process. All of them are read and written on the event-loop thread only.
struct TBuyKeyValues {
    static constexpr quint16 SpaceBar = 32;

    // The buy key's key code; 0 switches the buy key off (no key has code 0).
    quint16 KeyCode = SpaceBar;
    // Cleared after a press in sale method "D" until the next clock status.
    bool KeyArmed = true;
    // Set while the central system says this buyer may not buy.
    bool BuyBlocked = false;
    // The engine's key-state entry, set when the engine is linked.
    std::function<void(quint16 key, TDrukKnopState state)> Callback;
    // Who installed the callback: only that one may take it away again.
    const void* CallbackOwner = nullptr;
};

TBuyKeyValues& BuyKeyValues();

} // namespace farbidder::engine
