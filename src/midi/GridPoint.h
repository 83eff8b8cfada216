#pragma once

#include <cstdint>

namespace tambrel {

// A moment on the grid of a clock that the output follows (the JACK transport) rather than on the
// steady clock: the start of step `step` (whole steps since the song's start, `stepsPerBeat` of
// them a beat), or the end of the note begun there. The output that sees the clock places it at
// its frame; `epoch` is how many jumps (relocations, stops) of the clock the sender had seen, so
// that a step handed over before a jump is never played after it.
struct GridPoint {
    enum class Kind : std::uint8_t { None, StepStart, NoteEnd };
    Kind kind = Kind::None;
    std::uint8_t stepsPerBeat = 0;
    std::uint32_t epoch = 0;
    std::int64_t step = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

} // namespace tambrel
