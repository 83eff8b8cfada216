/*
 * Scales a message's delayed due time to a frame: with 480 frames in 10 ms, one due 7 ms before
 * the cycle's start lands 5 ms in, at frame 240.
 */
#include "midi/FrameOffset.h"

#include <algorithm>

namespace tambrel {

std::optional<std::uint32_t> FrameOffset(std::int64_t dueNs, const JackCycle& cycle, std::uint32_t notBefore) {
    if (dueNs == kDueAtOnce || cycle.periodNs <= 0 || cycle.frames == 0) return notBefore;
    const std::int64_t into = dueNs + cycle.periodNs + kHandOverAllowanceNs - cycle.startNs;
    if (into >= cycle.periodNs) return std::nullopt;
    std::uint32_t offset = 0;
    if (into > 0) offset = static_cast<std::uint32_t>(into * cycle.frames / cycle.periodNs);
    return std::max(offset, notBefore);
}

} // namespace tambrel
