#pragma once

#include <chrono>
#include <thread>

#if defined(__linux__)
#include <cerrno>
#include <ctime>
#endif

namespace tambrel {

// Sleeps until `deadline` on the steady clock, without ever spinning: the thread costs nothing
// while it waits. On Linux the sleep is absolute on the steady clock's own CLOCK_MONOTONIC, so a
// wake-up that comes late does not add to the next wait, and a signal does not cut it short.
inline void WaitUntilPrecisely(std::chrono::steady_clock::time_point deadline) {
#if defined(__linux__)
    const auto sinceBoot = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    if (sinceBoot.count() <= 0) return;
    timespec at{};
    at.tv_sec = static_cast<time_t>(sinceBoot.count() / 1'000'000'000);
    at.tv_nsec = static_cast<long>(sinceBoot.count() % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
#else
    std::this_thread::sleep_until(deadline);
#endif
}

} // namespace tambrel
