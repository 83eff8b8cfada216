#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "midi/LatestValue.h"
#include "midi/MidiClockListener.h"
#include "midi/MidiClockModel.h"

namespace tambrel {

// What the sequencer has decided the next step of the MIDI clock plays, handed to the output ahead
// of the clock that begins it: the step's Note On and the Note Off that ends it, as bytes.
struct StepPlan {
    std::uint32_t serial = 0; // each plan its own, counting from 1; 0: nothing planned
    std::int64_t clock = -1;  // the clock (since the song's start) that begins the step
    bool sounds = false;      // false: a rest, the step plays no note
    std::array<std::uint8_t, 3> noteOn{};
    std::array<std::uint8_t, 3> noteOff{};
    std::uint8_t clocksPerStep = MidiClockModel::kClocksPerBeat; // the next step begins that many clocks later
    std::int64_t holdNs = 0;                                     // how long the note lasts at most
};

// Plays the planned steps of the MIDI clock where the output reads the clock (on JACK the process
// callback): at the very clock that begins a step, at that clock's frame, it places the planned
// Note On, and the previous step's Note Off where that note still sounds; the note ends by itself
// when its hold is over, and at once at a Stop. Only the plan made for that clock plays, once; a
// clock without one (the window's thread was late, a Start or Song Position Pointer came between)
// leaves the step to the window's thread, which then sends it at once. What the clock means (Start,
// Continue, Stop, Song Position Pointer, clocks that stop coming) is MidiClockModel's, as on the
// window's thread, so both count the same clocks. The window's thread plans; everything else runs
// in the callback, without locks and without allocating.
class ClockSteps {
public:
    // The window's thread: the plan for the next step, replacing the last (a plan without a clock
    // withdraws it).
    void plan(const StepPlan& next) noexcept { plan_.publish(next); }

    // A new cycle of `frames` frames at `frameRate` frames a second.
    void begin(std::uint32_t frames, std::uint32_t frameRate) noexcept;
    // A timing message at frame `offset` of the cycle. Where `plays` (the output leads somewhere)
    // and the plan is for this clock, places the step through place(offset, bytes), which returns
    // false when it cannot take them, and marks the message with the plan's serial.
    template <typename Place>
    void received(ClockMessage& message, std::uint32_t offset, bool plays, Place&& place) noexcept;
    // Places the Note Off of a note whose hold ends at or before frame `offset` of the cycle.
    template <typename Place> void endUpTo(std::uint32_t offset, Place&& place) noexcept;

private:
    struct Sounding {
        std::array<std::uint8_t, 3> noteOff;
        std::int64_t endIn; // frames from the cycle's start to the end of its hold
        std::int64_t clock; // the clock it began on
        std::uint8_t clocksPerStep;
    };
    // A clock that begins the step after the sounding note's.
    bool beginsNextStep(std::int64_t clock) const;

    LatestValue<StepPlan> plan_;
    MidiClockModel model_;
    std::uint32_t played_ = 0; // the serial of the plan played last
    std::optional<Sounding> sounding_;
    std::uint32_t frames_ = 0;
    std::uint32_t frameRate_ = 0;
};

template <typename Place> void ClockSteps::endUpTo(std::uint32_t offset, Place&& place) noexcept {
    if (!sounding_ || sounding_->endIn > std::int64_t{offset}) return;
    const auto at = static_cast<std::uint32_t>(sounding_->endIn > 0 ? sounding_->endIn : 0);
    if (place(at, sounding_->noteOff)) sounding_.reset();
}

template <typename Place>
void ClockSteps::received(ClockMessage& message, std::uint32_t offset, bool plays, Place&& place) noexcept {
    endUpTo(offset, place);
    const std::uint8_t status = StatusOf(message.kind);
    const MidiClock::time_point at{std::chrono::nanoseconds(message.timeNs)};
    model_.idle(at);
    const bool counts = status == MidiClockModel::kClock && model_.running();
    const std::int64_t clock = model_.clocks();
    const auto result = model_.received(status, at, 1, static_cast<std::uint16_t>(message.songPosition));
    // A Stop ends the note at its own frame; so does the clock of the next step, before that step.
    const bool ends = result.change == MidiClockModel::Change::Stopped || (counts && beginsNextStep(clock));
    if (ends && sounding_ && place(offset, sounding_->noteOff)) sounding_.reset();
    if (!counts) return;
    StepPlan next;
    if (!plays || !plan_.tryRead(next) || next.serial == 0 || next.serial == played_ || next.clock != clock) return;
    if (sounding_ && !place(offset, sounding_->noteOff)) return;
    sounding_.reset();
    if (next.sounds) {
        if (!place(offset, next.noteOn)) return;
        const std::int64_t hold = next.holdNs * frameRate_ / 1'000'000'000;
        sounding_ = Sounding{next.noteOff, std::int64_t{offset} + hold, clock, next.clocksPerStep};
    }
    played_ = next.serial;
    message.placed = next.serial;
}

} // namespace tambrel
