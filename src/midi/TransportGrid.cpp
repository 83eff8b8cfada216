#include "midi/TransportGrid.h"

#include <algorithm>
#include <cmath>

namespace tambrel {

namespace {
// Frames computed from beats carry rounding: a step starts at the first frame at or after its beat.
constexpr double kFrameSlack = 1e-6;
// Up to a tenth of a second of cycles left out still counts as rolling on.
constexpr std::uint64_t kMissedCyclesPerSecond = 10;
} // namespace

double BeatsSinceStart(std::int32_t bar, std::int32_t beat, double tick, double ticksPerBeat, double beatsPerBar,
                       double barStartTick) {
    const double barStart =
        barStartTick > 0 && ticksPerBeat > 0 ? barStartTick / ticksPerBeat : static_cast<double>(bar - 1) * beatsPerBar;
    const double inBeat = ticksPerBeat > 0 ? tick / ticksPerBeat : 0;
    return barStart + static_cast<double>(beat - 1) + inBeat;
}

void TransportGrid::begin(const TransportCycle& cycle) {
    if (started_) {
        const TransportCycle& last = cycle_;
        const bool stopped = last.rolling && !cycle.rolling;
        const bool masterGone = last.bbt && !cycle.bbt;
        const std::uint64_t expected = last.rolling ? last.frame + last.frames : last.frame;
        // Rolling on a little further than one cycle is not a relocation: the server left this
        // client out of a cycle or two (a busy machine), and the steps go on where it stands.
        const bool missedCycles = last.rolling && cycle.rolling && cycle.frame > expected &&
                                  cycle.frame - expected <= std::uint64_t{cycle.frameRate} / kMissedCyclesPerSecond;
        if (stopped || masterGone || (cycle.frame != expected && !missedCycles)) ++epoch_;
    }
    started_ = true;
    cycle_ = cycle;
}

double TransportGrid::framesTo(std::int64_t step, std::uint8_t stepsPerBeat) const {
    if (stepsPerBeat == 0 || cycle_.bpm <= 0) return 0;
    const double beat = static_cast<double>(step) / stepsPerBeat;
    return (beat - cycle_.beats) * 60.0 / cycle_.bpm * cycle_.frameRate;
}

TransportGrid::Placement TransportGrid::place(const GridPoint& point, std::uint32_t notBefore) const {
    using Kind = Placement::Kind;
    // At the first frame at or after `frames` from the cycle's start, or in a later cycle.
    const auto at = [&](double frames) -> Placement {
        const double first = std::ceil(std::max(frames, 0.0) - kFrameSlack);
        if (first >= cycle_.frames) return {Kind::Wait};
        return {Kind::At, std::max(static_cast<std::uint32_t>(std::max(first, 0.0)), notBefore)};
    };
    switch (point.kind) {
    case GridPoint::Kind::StepStart: {
        if (point.epoch != epoch_ || !cycle_.bbt) return {Kind::Drop};
        if (!cycle_.rolling) return {Kind::Wait};
        const double frames = framesTo(point.step, point.stepsPerBeat);
        // Late: at once while the transport is still inside the step, never after it.
        if (frames < 0 && framesTo(point.step + 1, point.stepsPerBeat) <= 0) return {Kind::Drop};
        return at(frames);
    }
    case GridPoint::Kind::NoteEnd: {
        if (!sounding_ || sounding_->step != point.step) return {Kind::Drop};
        if (point.epoch != epoch_ || !cycle_.rolling) return at(0);
        const double hold =
            static_cast<double>(sounding_->frame) + kNoteSeconds * cycle_.frameRate - static_cast<double>(cycle_.frame);
        return at(std::min(hold, framesTo(point.step + 1, point.stepsPerBeat)));
    }
    case GridPoint::Kind::None:
        break;
    }
    return at(0);
}

void TransportGrid::written(const GridPoint& point, std::uint32_t offset) {
    if (point.kind == GridPoint::Kind::StepStart) sounding_ = Sounding{point.step, cycle_.frame + offset};
    if (point.kind == GridPoint::Kind::NoteEnd) sounding_.reset();
}

} // namespace tambrel
