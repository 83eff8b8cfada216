#include "performance/MidiClockFollower.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "midi/ClockSteps.h"
#include "midi/Midi.h"
#include "performance/Sequencer.h"

namespace tambrel {

namespace {

int ClocksPerStep(int stepsPerBeat) {
    return stepsPerBeat > 0 ? MidiClockModel::kClocksPerBeat / stepsPerBeat : MidiClockModel::kClocksPerBeat;
}

std::array<std::uint8_t, 3> NoteBytes(std::int16_t status, std::int16_t note) {
    return {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(kVelocity)};
}

} // namespace

void MidiClockFollower::received(std::uint8_t status, MidiClock::time_point at, std::uint16_t songPosition) {
    take(status, at, songPosition, 0);
}

void MidiClockFollower::received(const ClockMessage& message) {
    take(StatusOf(message.kind), MidiClock::time_point(std::chrono::nanoseconds(message.timeNs)),
         static_cast<std::uint16_t>(message.songPosition), message.placed);
}

void MidiClockFollower::take(std::uint8_t status, MidiClock::time_point at, std::uint16_t songPosition,
                             std::uint32_t placed) {
    // A message that comes two seconds after the last finds the clock stopped, as the output's
    // count of the clocks does (see ClockSteps).
    if (model_.idle(at).change == MidiClockModel::Change::Stopped) {
        pending_.reset();
        stopped_ = true;
    }
    const auto result = model_.received(status, at, stepsPerBeat_, songPosition);
    using Change = MidiClockModel::Change;
    if (result.change == Change::Stopped) {
        pending_.reset();
        stopped_ = true;
    }
    // The step the output played is the one planned, whatever the count here says.
    const auto made = std::ranges::find(made_, placed, &Made::serial);
    if (placed != 0 && made != made_.end())
        pending_ = Pending{{made->plan.position, at}, true, made->plan.note};
    else if (result.change == Change::Step)
        pending_ = Pending{result.step};
}

std::optional<FollowedStep> MidiClockFollower::stepDue(MidiClock::time_point now, MidiClock::time_point,
                                                       int stepsPerBeat) {
    stepsPerBeat_ = stepsPerBeat;
    if (model_.idle(now).change == MidiClockModel::Change::Stopped) {
        pending_.reset();
        stopped_ = true;
    }
    if (!pending_) return std::nullopt;
    const Pending step = *pending_;
    pending_.reset();
    // Its moment has come already: the notes go out at once (or went out at the clock's frame),
    // the Note Off 150 ms later or at the next step, which the sequencer (or the output) ends it at.
    const auto noteEnd = step.step.at + std::chrono::duration_cast<MidiClock::duration>(Sequencer::kHold);
    return FollowedStep{step.step.position, step.step.at, noteEnd, {}, {}, step.placed, step.note};
}

bool MidiClockFollower::takeStop() { return std::exchange(stopped_, false); }

std::optional<std::int64_t> MidiClockFollower::nextStep(int stepsPerBeat) {
    if (!steps_) return std::nullopt;
    // The clock that comes next counts clocks(); the first step at or after it.
    const std::int64_t perStep = ClocksPerStep(stepsPerBeat);
    return (std::max<std::int64_t>(model_.clocks(), 0) + perStep - 1) / perStep;
}

void MidiClockFollower::plan(const std::optional<StepPlanned>& next) {
    if (!steps_ || next == planned_) return;
    planned_ = next;
    StepPlan plan;
    if (next) {
        plan.serial = ++serial_;
        const int perStep = ClocksPerStep(next->stepsPerBeat);
        plan.clock = next->position * perStep;
        plan.clocksPerStep = static_cast<std::uint8_t>(perStep);
        plan.sounds = next->note.has_value();
        if (next->note) {
            plan.noteOn = NoteBytes(kNoteOn, *next->note);
            plan.noteOff = NoteBytes(kNoteOff, *next->note);
        }
        plan.holdNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Sequencer::kHold).count();
        made_[serial_ % made_.size()] = {serial_, *next};
    }
    steps_->plan(plan);
}

std::string MidiClockFollower::describe(int stepsPerBeat) {
    // Asked first, so that an input that has sent no clock is not described as stopped.
    if (!model_.heard()) return "MIDI clock from the input: no clock has come in";
    if (!model_.running()) return "MIDI clock from the input: stopped";
    char text[96];
    std::snprintf(text, sizeof text, "following MIDI clock: %.1f BPM, %d step%s a beat", model_.beatsPerMinute(),
                  stepsPerBeat, stepsPerBeat == 1 ? "" : "s");
    return text;
}

} // namespace tambrel
