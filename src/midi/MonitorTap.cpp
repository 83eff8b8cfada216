/*
 * Packs each sent message into three 32-bit words and keeps the newest ones in a ring. The running
 * total picks the slot to write and serves readers as a mark: message n sits at slot n %
 * capacity_, both while the ring fills and after it wraps.
 */
#include "midi/MonitorTap.h"

#include <algorithm>

namespace tambrel {

namespace {

// Bit 31 is free for this flag because a packed short message fills only the low 24 bits.
constexpr std::uint32_t kDelivered = 0x8000'0000u;
using Ticks = std::chrono::steady_clock::rep;
static_assert(sizeof(Ticks) == 8);

} // namespace

MonitorTap::Kept MonitorTap::Kept::Of(const SentMessage& sent) noexcept {
    const auto ticks = static_cast<std::uint64_t>(sent.time.time_since_epoch().count());
    return {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
            (sent.message & ~kDelivered) | (sent.delivered ? kDelivered : 0)};
}

SentMessage MonitorTap::Kept::sent() const noexcept {
    const auto ticks = static_cast<Ticks>((static_cast<std::uint64_t>(timeHigh) << 32) | timeLow);
    return {std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks)), word & ~kDelivered,
            (word & kDelivered) != 0};
}

// At least one slot, since slots are found modulo the capacity.
MonitorTap::MonitorTap(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    // Reserved, not filled: the pages are the system's until a message is written into them.
    ring_.reserve(capacity_);
}

void MonitorTap::record(std::uint32_t message, bool delivered, std::chrono::steady_clock::time_point due) noexcept {
    const Kept sent = Kept::Of({std::max(std::chrono::steady_clock::now(), due), message, delivered});
    if (ring_.size() < capacity_)
        ring_.push_back(sent); // within the reserve: no allocation
    else
        ring_[total_ % capacity_] = sent;
    ++total_;
}

std::vector<SentMessage> MonitorTap::since(std::uint64_t mark) const {
    const std::uint64_t kept = std::min<std::uint64_t>(total_, capacity_);
    // With capacity 4, total 10 and mark 3, first is 6 and slots 2, 3, 0, 1 are read; a mark
    // beyond the total is cut to it and yields an empty list.
    const std::uint64_t first = std::max(std::min(mark, total_), total_ - kept);
    std::vector<SentMessage> out;
    out.reserve(static_cast<std::size_t>(total_ - first));
    for (std::uint64_t n = first; n < total_; ++n)
        out.push_back(ring_[static_cast<std::size_t>(n % capacity_)].sent());
    return out;
}

} // namespace tambrel
