/*
 * A ring with one putting and one taking thread, each writing only its own index. The indexes keep
 * growing and are reduced modulo kCapacity only to find a place, so tail minus head is the number
 * waiting.
 */
#include "midi/ClockQueue.h"

#if defined(__linux__)
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace tambrel {

ClockQueue::ClockQueue() {
#if defined(__linux__)
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
}

ClockQueue::~ClockQueue() {
#if defined(__linux__)
    if (wakeFd_ >= 0) ::close(wakeFd_);
#endif
}

void ClockQueue::clockReceived(const ClockMessage& message) noexcept {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    // Acquire pairs with the release in take(), so a place is reused only after its message was
    // copied out.
    if (tail - head_.load(std::memory_order_acquire) >= kCapacity) return;
    ring_[tail % kCapacity] = message;
    tail_.store(tail + 1, std::memory_order_release);
#if defined(__linux__)
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
#endif
}

std::optional<ClockMessage> ClockQueue::take() noexcept {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) {
#if defined(__linux__)
        // Cleared before looking again: a message put meanwhile wakes once more.
        if (wakeFd_ >= 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
        }
#endif
        // The read may have cleared the wake-up of a message put after the first look, so that
        // message must be found here.
        if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    }
    const ClockMessage message = ring_[head % kCapacity];
    head_.store(head + 1, std::memory_order_release);
    return message;
}

} // namespace tambrel
