/*
 * Turns incoming MIDI clock messages into sequencer steps. received() feeds the model and keeps at
 * most one step waiting, which stepDue() hands over once. A stop, whether received or found by
 * stepDue() when the clocks have ceased, drops the waiting step and sets a flag that takeStop()
 * reports once.
 */
#include "performance/MidiClockFollower.h"

#include <cstdio>
#include <utility>

namespace tambrel {

void MidiClockFollower::received(std::uint8_t status, MidiClock::time_point at, std::uint16_t songPosition) {
    const auto result = model_.received(status, at, stepsPerBeat_, songPosition);
    using Change = MidiClockModel::Change;
    // A step not fetched yet is overwritten, so a late caller gets only the newest one and no
    // burst of old steps.
    if (result.change == Change::Step) pending_ = result.step;
    if (result.change == Change::Stopped) {
        pending_.reset();
        stopped_ = true;
    }
}

void MidiClockFollower::received(const ClockMessage& message) {
    using Kind = ClockMessage::Kind;
    struct Row {
        Kind kind;
        std::uint8_t status;
    };
    static constexpr Row kRows[] = {{Kind::Tick, MidiClockModel::kClock},
                                    {Kind::Start, MidiClockModel::kStart},
                                    {Kind::Continue, MidiClockModel::kContinue},
                                    {Kind::Stop, MidiClockModel::kStop},
                                    {Kind::SongPosition, MidiClockModel::kSongPosition}};
    // A kind without a row is ignored. timeNs must count from the epoch of MidiClock, since
    // stepDue() compares these moments with its own `now`.
    for (const auto& row : kRows)
        if (row.kind == message.kind)
            received(row.status, MidiClock::time_point(std::chrono::nanoseconds(message.timeNs)),
                     static_cast<std::uint16_t>(message.songPosition));
}

std::optional<FollowedStep> MidiClockFollower::stepDue(MidiClock::time_point now, MidiClock::time_point,
                                                       int stepsPerBeat) {
    // Clocks that come in after this call are divided by the new value; a step already waiting
    // keeps its position.
    stepsPerBeat_ = stepsPerBeat;
    // Silence sends no message, so it can only be noticed here, when the sequencer asks.
    if (model_.idle(now).change == MidiClockModel::Change::Stopped) {
        pending_.reset();
        stopped_ = true;
    }
    if (!pending_) return std::nullopt;
    const MidiClockModel::Step step = *pending_;
    pending_.reset();
    // Its moment has come already: the notes go out at once, the Note Off 150 ms later or at the
    // next step, which the sequencer ends it at.
    const auto noteEnd = step.at + std::chrono::duration_cast<MidiClock::duration>(std::chrono::milliseconds(150));
    // A step whose clock came at 1000 ms gets its note end at 1150 ms, counted from the clock and
    // not from `now`.
    return FollowedStep{step.position, step.at, noteEnd, {}, {}};
}

bool MidiClockFollower::takeStop() { return std::exchange(stopped_, false); }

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
