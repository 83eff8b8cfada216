#include "midi/MonitorTap.h"

#include <algorithm>

namespace tambrel {

MonitorTap::MonitorTap(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    // Reserved, not filled: the pages are the system's until a message is written into them.
    ring_.reserve(capacity_);
}

void MonitorTap::record(std::uint32_t message, bool delivered, std::chrono::steady_clock::time_point due) noexcept {
    const SentMessage sent{std::max(std::chrono::steady_clock::now(), due), message, delivered};
    if (ring_.size() < capacity_)
        ring_.push_back(sent); // within the reserve: no allocation
    else
        ring_[total_ % capacity_] = sent;
    ++total_;
}

std::vector<SentMessage> MonitorTap::since(std::uint64_t mark) const {
    const std::uint64_t kept = std::min<std::uint64_t>(total_, capacity_);
    const std::uint64_t first = std::max(std::min(mark, total_), total_ - kept);
    std::vector<SentMessage> out;
    out.reserve(static_cast<std::size_t>(total_ - first));
    for (std::uint64_t n = first; n < total_; ++n)
        out.push_back(ring_[static_cast<std::size_t>(n % capacity_)]);
    return out;
}

} // namespace tambrel
