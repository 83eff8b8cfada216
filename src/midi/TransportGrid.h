#pragma once

#include <cstdint>
#include <optional>

#include "midi/GridPoint.h"

namespace tambrel {

// The JACK transport as the panel's client reads it at the start of one cycle.
struct TransportCycle {
    bool rolling = false;
    bool starting = false; // about to roll from here, once every client that prepares is ready
    bool bbt = false;      // a timebase master gives bar, beat, tick and tempo
    double beats = 0;      // beats since the song's start, at the cycle's first frame
    double bpm = 0;        // beats a minute
    double beatsPerBar = 0;
    std::uint32_t frameRate = 0;
    std::uint64_t frame = 0; // the transport's frame at the cycle's first frame
    std::uint32_t frames = 0;
};

// What the window's thread reads of the transport: the last cycle's, when it began on the steady
// clock, and how many jumps the transport made so far.
struct TransportState {
    TransportCycle cycle;
    std::int64_t cycleStartNs = 0;
    std::uint32_t epoch = 0;
};

// Beats since the song's start from a timebase master's bar, beat and tick (bars and beats
// counting from 1); the bar's start in ticks where the master gives it, so that a change of meter
// earlier in the song counts.
double BeatsSinceStart(std::int32_t bar, std::int32_t beat, double tick, double ticksPerBeat, double beatsPerBar,
                       double barStartTick);

// Where the output's process callback puts the messages timed on the transport's grid, cycle by
// cycle: a step's Note On at the frame where the transport's position reaches the step, its Note
// Off 150 ms later or at the next step if that comes sooner, and at once when the transport stops
// or jumps. A step handed over before a jump (a relocation, a stop, the timebase master going) is
// never played; one whose moment passed while it was on its way is played at once while the
// transport is still inside it. It never allocates: it runs in the process callback.
class TransportGrid {
public:
    static constexpr double kNoteSeconds = 0.150;

    struct Placement {
        enum class Kind { At, Wait, Drop };
        Kind kind = Kind::Wait;
        std::uint32_t offset = 0;
    };

    // A new cycle; counts a jump when the transport stopped, relocated or lost its master.
    void begin(const TransportCycle& cycle);
    const TransportCycle& cycle() const { return cycle_; }
    std::uint32_t epoch() const { return epoch_; }

    // Where `point` goes in this cycle, never before `notBefore`.
    Placement place(const GridPoint& point, std::uint32_t notBefore) const;
    // The message at `point` was written at `offset`.
    void written(const GridPoint& point, std::uint32_t offset);

private:
    // Frames from the cycle's start to the start of step `step`; negative when it has passed.
    double framesTo(std::int64_t step, std::uint8_t stepsPerBeat) const;

    TransportCycle cycle_;
    bool started_ = false;
    std::uint32_t epoch_ = 0;
    // The Note On written last: its step and its transport frame, while its note sounds.
    struct Sounding {
        std::int64_t step = 0;
        std::uint64_t frame = 0;
    };
    std::optional<Sounding> sounding_;
};

} // namespace tambrel
