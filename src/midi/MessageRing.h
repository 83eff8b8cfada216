#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "midi/CycleQueue.h"

namespace tambrel {

// The messages one thread hands to the JACK output's process callback, oldest first: a lock-free
// ring of bytes for one writer and one reader, in which each message takes only what it carries. A
// message sent at once is its length and its bytes (4 bytes at most), a timed one adds its due
// time, one on the transport's grid its grid point too; so a burst of 4,096 messages sent at once
// fits into 16 KiB. The room is taken when the ring is made, and neither side allocates, locks or
// waits; the system backs its pages only as messages reach them.
class MessageRing {
public:
    static constexpr std::size_t kDefaultBytes = 16 * 1024;
    // The room in bytes, rounded up to a power of two; every byte of it holds messages.
    explicit MessageRing(std::size_t bytes = kDefaultBytes);
    MessageRing(const MessageRing&) = delete;
    MessageRing& operator=(const MessageRing&) = delete;

    // The writer's: false (and nothing written) when the ring has no room for the message, or it
    // is longer than 3 bytes.
    bool push(const QueuedMessage& message) noexcept;
    // The reader's: the oldest message, which stays in the ring until pop(); false when there is
    // none.
    bool peek(QueuedMessage& message) noexcept;
    // The reader's: the message peek() gave leaves the ring.
    void pop() noexcept;
    // Passes over every message in the ring, without writing to it; only while nobody reads.
    void skipAll() noexcept;

    std::size_t capacity() const noexcept { return mask_ + 1; }

private:
    void copyIn(std::size_t at, const std::uint8_t* from, std::size_t size) noexcept;
    void copyOut(std::size_t at, std::uint8_t* to, std::size_t size) const noexcept;
    // The `size` bytes from position `at` lie up to the ring's end and on from its start:
    // copy(offset in the ring, offset in the message, bytes) for each of the two stretches.
    template <typename Copy> void inStretches(std::size_t at, std::size_t size, Copy&& copy) const noexcept {
        const std::size_t start = at & mask_;
        const std::size_t first = std::min(size, capacity() - start);
        copy(start, std::size_t{0}, first);
        copy(std::size_t{0}, first, size - first);
    }

    std::size_t mask_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    // Bytes written and read since the start; each side writes its own, on a cache line of its own.
    alignas(64) std::atomic<std::size_t> written_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
    std::size_t peeked_ = 0; // the reader's: the size of the message peek() gave
    static_assert(std::atomic<std::size_t>::is_always_lock_free);
};

} // namespace tambrel
