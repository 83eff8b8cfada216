#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tambrel {

// One message that the panel handed to its output.
struct SentMessage {
    std::chrono::steady_clock::time_point time;
    std::uint32_t message = 0; // packed: status in the low byte, then the two data bytes
    bool delivered = false;    // false: no output was open, the message went nowhere
};

// What went out, newest last, the last `capacity` messages. Recording costs a clock reading and
// a store into memory reserved up front (taken from the system as it is written), so a burst of
// messages leaves as fast as without it; the monitor window only reads. Used from the
// user-interface thread only.
class MonitorTap {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;
    explicit MonitorTap(std::size_t capacity = kDefaultCapacity);

    // A timed message (a step's note) is recorded with the moment it is due on the wire, when
    // that is later than now.
    void record(std::uint32_t message, bool delivered,
                std::chrono::steady_clock::time_point due = std::chrono::steady_clock::time_point{}) noexcept;

    // How many messages were ever recorded: a reader's mark.
    std::uint64_t total() const { return total_; }
    // The messages recorded after `mark` (a former total()), oldest first; only the last
    // `capacity` of them are kept.
    std::vector<SentMessage> since(std::uint64_t mark) const;
    std::size_t capacity() const { return capacity_; }
    // When the newest message was recorded; the clock's epoch when none was.
    std::chrono::steady_clock::time_point newest() const {
        return total_ == 0 ? std::chrono::steady_clock::time_point{} : ring_[(total_ - 1) % capacity_].sent().time;
    }

private:
    // A message as the record keeps it, in 12 bytes: the moment in two halves, so that nothing
    // pads it, and the message's 31 bits beside whether it was delivered.
    struct Kept {
        std::uint32_t timeLow;
        std::uint32_t timeHigh;
        std::uint32_t word;
        static Kept Of(const SentMessage& sent) noexcept;
        SentMessage sent() const noexcept;
    };
    static_assert(sizeof(Kept) == 12);

    std::size_t capacity_;
    // Grows to its capacity as messages come, so a panel that sends little keeps little; from
    // then on the oldest is written over.
    std::vector<Kept> ring_;
    std::uint64_t total_ = 0;
};

} // namespace tambrel
