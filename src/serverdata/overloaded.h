#pragma once

namespace farbidder::serverdata {

// Visits a message payload with one lambda per kind.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without C++20's deduction for aggregates (clang before 17).
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace farbidder::serverdata
