#include "midi/MonitorTap.h"

#include <algorithm>

namespace tambrel {

MonitorTap::MonitorTap(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void MonitorTap::record(std::uint32_t message, bool delivered, std::chrono::steady_clock::time_point due) noexcept {
    ring_[total_ % ring_.size()] = {std::max(std::chrono::steady_clock::now(), due), message, delivered};
    ++total_;
}

std::vector<SentMessage> MonitorTap::since(std::uint64_t mark) const {
    const std::uint64_t kept = std::min<std::uint64_t>(total_, ring_.size());
    const std::uint64_t first = std::max(std::min(mark, total_), total_ - kept);
    std::vector<SentMessage> out;
    out.reserve(static_cast<std::size_t>(total_ - first));
    for (std::uint64_t n = first; n < total_; ++n)
        out.push_back(ring_[static_cast<std::size_t>(n % ring_.size())]);
    return out;
}

} // namespace tambrel
