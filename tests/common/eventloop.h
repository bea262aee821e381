#pragma once

#include <chrono>
#include <functional>

namespace farbidder::test {

// Pumps the event loop until the condition holds or the time-out passes; true when it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Pumps the event loop for the given time, for checks that something does NOT happen.
void pumpFor(std::chrono::milliseconds duration);

} // namespace farbidder::test
