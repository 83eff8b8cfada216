#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tambrel {

// The latest value one thread publishes (the process callback, every cycle) for another to read
// whenever it likes, without a lock and without ever making the publisher wait: the reader tries
// again when a publication came in between. Every word is an atomic, so the two threads share no
// plain memory.
template <typename T> class LatestValue {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t kWords = (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);

public:
    void publish(const T& value) noexcept {
        std::array<std::uint64_t, kWords> words{};
        std::memcpy(words.data(), &value, sizeof(T));
        const std::uint32_t seq = seq_.load(std::memory_order_relaxed);
        seq_.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < kWords; ++i)
            words_[i].store(words[i], std::memory_order_relaxed);
        seq_.store(seq + 2, std::memory_order_release);
    }
    // False until something was published.
    bool read(T& value) const noexcept {
        while (!tryRead(value))
            if (seq_.load(std::memory_order_acquire) == 0) return false;
        return true;
    }
    // Reads once, never waiting for the publisher (for a realtime reader whose publisher may be
    // held up halfway): false when nothing was published or a publication is under way.
    bool tryRead(T& value) const noexcept {
        std::array<std::uint64_t, kWords> words{};
        const std::uint32_t before = seq_.load(std::memory_order_acquire);
        if (before == 0 || (before & 1u)) return false;
        for (std::size_t i = 0; i < kWords; ++i)
            words[i] = words_[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (seq_.load(std::memory_order_relaxed) != before) return false;
        std::memcpy(static_cast<void*>(&value), words.data(), sizeof(T));
        return true;
    }

private:
    std::atomic<std::uint32_t> seq_{0};
    std::array<std::atomic<std::uint64_t>, kWords> words_{};
};

} // namespace tambrel
