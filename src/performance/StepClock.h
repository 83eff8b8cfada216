#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "midi/GridPoint.h"
#include "midi/MidiPort.h"

namespace tambrel {

// Where the sequencer's steps get their moments: its own timer grid (the speed slider), the JACK
// transport, or the MIDI clock from the input.
enum class ClockSource { Own, JackTransport, MidiClock };

// How many steps fill a beat while a clock is followed.
inline constexpr int kStepsPerBeatChoices[] = {1, 2, 4};
inline constexpr int kStepsPerBeatAtFirst = 2;

// One step as a followed clock gives it, ahead of its moment.
struct FollowedStep {
    std::int64_t position = 0;     // whole steps since the song's start (or since Start)
    MidiClock::time_point due;     // its moment, as foreseen now
    MidiClock::time_point noteEnd; // 150 ms later, or the next step's moment if that comes sooner
    GridPoint start, end;          // where the output puts its Note On and its Note Off
    // The output played it already, at its clock, as the sequencer planned it: its notes are taken
    // note of rather than sent; `placedNote` is the note it played (none: a rest).
    bool placed = false;
    std::optional<std::int16_t> placedNote{};
};

// What the sequencer decided the next step of a followed clock plays, ahead of its moment.
struct StepPlanned {
    std::int64_t position = 0;        // whole steps since the song's start
    std::optional<std::int16_t> note; // none: a rest
    int stepsPerBeat = kStepsPerBeatAtFirst;
    friend bool operator==(const StepPlanned&, const StepPlanned&) = default;
};

// A clock the sequencer follows. The sequencer asks it at each tick of its timer which step to
// hand over next; the clock knows where its steps fall, the sequencer what they play.
class FollowedClock {
public:
    virtual ~FollowedClock() = default;
    // Whether it gives the steps now; when not (no timebase master, no JACK client) the sequencer
    // keeps its own speed.
    virtual bool leads() = 0;
    // The next step, once its moment is no later than `by`; each step once. Empty while the clock
    // stands or the next step is further off.
    virtual std::optional<FollowedStep> stepDue(MidiClock::time_point now, MidiClock::time_point by,
                                                int stepsPerBeat) = 0;
    // For the speed slider's tip: "following JACK transport: 120.0 BPM, 2 steps a beat", or what
    // is missing ("JACK transport: no timebase master").
    virtual std::string describe(int stepsPerBeat) = 0;
    // Whether the sequencer runs on this clock now ("Run" selected): a clock that can wait for the
    // panel before it starts does so only then.
    virtual void setWanted(bool wanted) { (void)wanted; }
    // The step stepDue gave has been handed over to the output.
    virtual void handedOver(const FollowedStep& step) { (void)step; }
    // Whether the output places the steps' Note Offs itself (the JACK transport's grid ends a note
    // at the next step and at a stop); when not, the sequencer ends a step's note at the next step
    // and when the clock stops.
    virtual bool placesNoteEnds() const { return false; }
    // Whether the clock stopped since last asked.
    virtual bool takeStop() { return false; }
    // A clock whose output plays each step itself at the step's own clock (the MIDI clock on JACK)
    // wants to know ahead what the next step plays: its position (empty: the clock plans nothing).
    virtual std::optional<std::int64_t> nextStep(int stepsPerBeat) {
        (void)stepsPerBeat;
        return std::nullopt;
    }
    // What that step plays, or empty: nothing is planned now (the sequencer does not run).
    virtual void plan(const std::optional<StepPlanned>& next) { (void)next; }
    // Whether a step that the output played by itself may be waiting to be taken note of, in any
    // mode: it began while "Run" was selected.
    virtual bool playsAhead() const { return false; }
};

} // namespace tambrel
