#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace tambrel {

// A message with this due time goes out as soon as it can: at the start of the next cycle.
inline constexpr std::int64_t kDueAtOnce = std::numeric_limits<std::int64_t>::min();

// How long after its due time a timed message reaches the wire on JACK, beyond one cycle: the
// process callback writes a cycle's messages at its start, so a message handed over at its due
// time (or this much later) still finds its own frame in the cycle that follows.
inline constexpr std::int64_t kHandOverAllowanceNs = 2'000'000;

// One JACK cycle as the output's process callback sees it, on the clock of due times
// (nanoseconds of the steady clock).
struct JackCycle {
    std::int64_t startNs = 0;
    std::int64_t periodNs = 0;
    std::uint32_t frames = 0;
};

// The frame offset inside `cycle` of a message due at `dueNs`, never before `notBefore` (the
// offset of the message written before it in this cycle). A timed message is put one cycle and
// the hand-over allowance after its due time, so that every timed message keeps its distance to
// the others, to the frame; one already past goes at the start. Empty: it is due in a later cycle.
std::optional<std::uint32_t> FrameOffset(std::int64_t dueNs, const JackCycle& cycle, std::uint32_t notBefore);

} // namespace tambrel
