#pragma once

namespace farbidder::serverdata {

// Visits a message payload with one lambda per kind.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace farbidder::serverdata
