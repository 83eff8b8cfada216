#pragma once

#include <chrono>
#include <thread>

namespace tambrel {

// Waits until `deadline` on the steady clock without waking late. The system's sleep wakes a
// little after the time asked (a tenth of a millisecond when the machine is quiet, more under
// load), so it is asked to wake a margin early and the rest is waited out on the clock.
inline void WaitUntilPrecisely(std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kMargin = std::chrono::milliseconds(1);
    if (deadline - Clock::now() > kMargin) std::this_thread::sleep_until(deadline - kMargin);
    while (Clock::now() < deadline)
        std::this_thread::yield();
}

} // namespace tambrel
