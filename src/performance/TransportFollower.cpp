#include "performance/TransportFollower.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tambrel {

namespace {

using Ns = std::chrono::nanoseconds;

MidiClock::time_point AtNs(double ns) { return MidiClock::time_point(Ns(static_cast<std::int64_t>(std::llround(ns)))); }

double NsOf(MidiClock::time_point t) {
    return static_cast<double>(std::chrono::duration_cast<Ns>(t.time_since_epoch()).count());
}

} // namespace

bool TransportFollower::leads() {
    state_ = read_();
    return state_ && state_->cycle.bbt;
}

MidiClock::time_point TransportFollower::momentOf(std::int64_t position, int stepsPerBeat) const {
    const TransportCycle& c = state_->cycle;
    const double beats = static_cast<double>(position) / stepsPerBeat - c.beats;
    return AtNs(static_cast<double>(state_->cycleStartNs) + beats * 60e9 / c.bpm);
}

std::optional<TransportFollower::Next> TransportFollower::next(MidiClock::time_point now, int stepsPerBeat) {
    if (!leads() || stepsPerBeat <= 0) return std::nullopt;
    if (state_->epoch != epoch_ || stepsPerBeat != stepsPerBeat_) {
        // Relocated, stopped or a new grid: the steps count afresh from the position.
        handed_.reset();
        epoch_ = state_->epoch;
        stepsPerBeat_ = stepsPerBeat;
    }
    const TransportCycle& c = state_->cycle;
    // About to start: the step it starts on is handed over now, and the start waits for it.
    if (!c.rolling && (!c.starting || handed_)) return std::nullopt;
    const double sinceCycle = c.rolling ? (NsOf(now) - static_cast<double>(state_->cycleStartNs)) / 1e9 : 0.0;
    const double steps = (c.beats + sinceCycle * c.bpm / 60.0) * stepsPerBeat;
    // Counting afresh (a start, a relocation, another number of steps a beat): the first step at
    // or after the position; one under way already is left out rather than played late.
    std::int64_t position = static_cast<std::int64_t>(std::ceil(steps - 1e-9));
    if (handed_) {
        // Going on: a step whose moment passed only just (the window's thread woke late) is still
        // handed over, and played at once, rather than lost.
        const auto current = static_cast<std::int64_t>(std::floor(steps));
        const double intoCurrent = (steps - static_cast<double>(current)) / stepsPerBeat * 60.0 / c.bpm;
        const bool justPassed = intoCurrent < std::chrono::duration<double>(kLateAllowance).count();
        position = std::max(justPassed && *handed_ < current ? current : current + 1, *handed_ + 1);
    }
    // Starting, the step it starts on is due as soon as it rolls.
    return Next{position, c.rolling ? momentOf(position, stepsPerBeat) : now};
}

std::optional<FollowedStep> TransportFollower::stepDue(MidiClock::time_point now, MidiClock::time_point by,
                                                       int stepsPerBeat) {
    const auto step = next(now, stepsPerBeat);
    if (!step || step->due > by) return std::nullopt;
    handed_ = step->position;
    const auto following = momentOf(step->position + 1, stepsPerBeat);
    const auto noteEnd = std::min(step->due + std::chrono::duration_cast<MidiClock::duration>(
                                                  std::chrono::duration<double>(TransportGrid::kNoteSeconds)),
                                  following);
    const auto u8 = static_cast<std::uint8_t>(stepsPerBeat);
    return FollowedStep{step->position, step->due, noteEnd,
                        GridPoint{GridPoint::Kind::StepStart, u8, epoch_, step->position},
                        GridPoint{GridPoint::Kind::NoteEnd, u8, epoch_, step->position}};
}

void TransportFollower::setWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    if (starts_.hold) starts_.hold(wanted);
}

void TransportFollower::handedOver(const FollowedStep& step) {
    if (starts_.ready) starts_.ready(step.start.epoch);
}

std::string TransportFollower::describe(int stepsPerBeat) {
    leads();
    if (!state_) return "JACK transport: not available (the MIDI output is not on JACK)";
    if (!state_->cycle.bbt) return "JACK transport: no timebase master";
    char text[96];
    std::snprintf(text, sizeof text, "following JACK transport: %.1f BPM, %d step%s a beat", state_->cycle.bpm,
                  stepsPerBeat, stepsPerBeat == 1 ? "" : "s");
    return text;
}

} // namespace tambrel
