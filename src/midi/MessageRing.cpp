/*
 * Packs messages into records of varying length and moves them between two threads through a
 * circular byte buffer. push() builds a record on the stack, checks the room and copies it in
 * before advancing written_. peek() learns the record's size from its head byte, unpacks it and
 * keeps the size, by which pop() then advances read_. Both positions keep counting up and are
 * masked to an offset only when bytes are copied.
 */
#include "midi/MessageRing.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tambrel {

namespace {

// A message's first byte: its length, whether it has a due time, and the kind of its grid point.
constexpr std::uint8_t kLengthMask = 0x03;
constexpr std::uint8_t kTimed = 0x04;
constexpr int kGridShift = 3;
// These widths must match the fields that push() writes, since SizeOf() tells the reader from them
// how far a record reaches.
constexpr std::size_t kGridBytes = 1 + 4 + 8; // steps a beat, epoch, step
constexpr std::size_t kLongest = 1 + 8 + kGridBytes + 3;

// A timed three-byte message without a grid point has the head 0x07 and takes 1 + 3 + 8 = 12
// bytes; with a grid point it takes 25, which is kLongest.
std::size_t SizeOf(std::uint8_t head) {
    std::size_t size = 1 + (head & kLengthMask);
    if (head & kTimed) size += 8;
    if (head >> kGridShift) size += kGridBytes;
    return size;
}

template <typename T> std::uint8_t* Put(std::uint8_t* to, const T& value) {
    std::memcpy(to, &value, sizeof value);
    return to + sizeof value;
}

template <typename T> const std::uint8_t* Get(const std::uint8_t* from, T& value) {
    std::memcpy(&value, from, sizeof value);
    return from + sizeof value;
}

std::uint8_t HeadOf(const QueuedMessage& message) {
    auto head = static_cast<std::uint8_t>(message.length & kLengthMask);
    if (message.dueNs != kDueAtOnce) head |= kTimed;
    head |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(message.grid.kind) << kGridShift);
    return head;
}

} // namespace

MessageRing::MessageRing(std::size_t bytes)
    : mask_(std::bit_ceil(std::max<std::size_t>(bytes, kLongest)) - 1),
      bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(mask_ + 1)) {}

bool MessageRing::push(const QueuedMessage& message) noexcept {
    if (message.length > message.bytes.size()) return false;
    std::uint8_t record[kLongest];
    const std::uint8_t head = HeadOf(message);
    std::uint8_t* end = Put(record, head);
    if (head & kTimed) end = Put(end, message.dueNs);
    if (head >> kGridShift) {
        end = Put(end, message.grid.stepsPerBeat);
        end = Put(end, message.grid.epoch);
        end = Put(end, message.grid.step);
    }
    end = std::copy_n(message.bytes.begin(), message.length, end);
    const auto size = static_cast<std::size_t>(end - record);
    const std::size_t at = written_.load(std::memory_order_relaxed);
    // The unsigned difference is the bytes in use, even after the counters wrap round. In a ring
    // of 32 with at 40 and read_ 20, 12 bytes are free and a 12-byte record just fits. The acquire
    // pairs with the release in pop(), so no byte is overwritten before the reader has copied it.
    if (capacity() - (at - read_.load(std::memory_order_acquire)) < size) return false;
    copyIn(at, record, size);
    written_.store(at + size, std::memory_order_release);
    return true;
}

bool MessageRing::peek(QueuedMessage& message) noexcept {
    const std::size_t at = read_.load(std::memory_order_relaxed);
    if (written_.load(std::memory_order_acquire) == at) return false;
    std::uint8_t record[kLongest];
    copyOut(at, record, 1);
    const std::uint8_t head = record[0];
    peeked_ = SizeOf(head);
    copyOut(at, record, peeked_);
    const std::uint8_t* from = record + 1;
    // Clears the fields that the head leaves out, so nothing of an earlier message stays in the
    // caller's object.
    message = {};
    message.length = head & kLengthMask;
    if (head & kTimed) from = Get(from, message.dueNs);
    if (head >> kGridShift) {
        message.grid.kind = static_cast<GridPoint::Kind>(head >> kGridShift);
        from = Get(from, message.grid.stepsPerBeat);
        from = Get(from, message.grid.epoch);
        from = Get(from, message.grid.step);
    }
    std::copy_n(from, message.length, message.bytes.begin());
    return true;
}

void MessageRing::pop() noexcept {
    read_.store(read_.load(std::memory_order_relaxed) + peeked_, std::memory_order_release);
    peeked_ = 0;
}

void MessageRing::skipAll() noexcept {
    read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
    // Forgets a message already peeked at, so that a later pop() does not move read_ past
    // written_.
    peeked_ = 0;
}

// A 4-byte record at position 30 of a 32-byte ring fills offsets 30 and 31, then 0 and 1.
void MessageRing::copyIn(std::size_t at, const std::uint8_t* from, std::size_t size) noexcept {
    inStretches(at, size, [&](std::size_t ring, std::size_t part, std::size_t n) {
        std::memcpy(bytes_.get() + ring, from + part, n);
    });
}

void MessageRing::copyOut(std::size_t at, std::uint8_t* to, std::size_t size) const noexcept {
    inStretches(at, size, [&](std::size_t ring, std::size_t part, std::size_t n) {
        std::memcpy(to + part, bytes_.get() + ring, n);
    });
}

} // namespace tambrel
