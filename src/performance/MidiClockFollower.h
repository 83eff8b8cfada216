#pragma once

#include <array>
#include <optional>

#include "midi/MidiClockListener.h"
#include "midi/MidiClockModel.h"
#include "performance/StepClock.h"

namespace tambrel {

class ClockSteps;

// The MIDI clock from the input as a clock of the sequencer: fed the real-time messages with the
// moments they came, it gives the step of each clock that begins one, at that clock's moment.
// Stop, and clocks that stop coming for two seconds, stop the steps; the sequencer then ends a note
// that still sounds. Chosen, it always leads: until a clock comes in the steps stand, as they do
// while it is stopped.
// Where the input and the output are the panel's JACK client, the sequencer plans each step ahead
// (what the next step plays) and the output plays it at its clock's frame; the step then reaches
// the sequencer as played, for it to take note of. A step whose clock found no plan for it (a
// Start, a Song Position Pointer just before it, a window that was late) goes out at once, as
// everywhere else.
class MidiClockFollower final : public FollowedClock {
public:
    // One real-time message of the input; `songPosition` for a Song Position Pointer.
    void received(std::uint8_t status, MidiClock::time_point at, std::uint16_t songPosition = 0);
    // The same, as the MIDI input hands it over.
    void received(const ClockMessage& message);
    // Where the plans go (the JACK client's, see ClockSteps); null: nowhere, each step at once.
    void planInto(ClockSteps* steps) { steps_ = steps; }

    bool leads() override { return true; }
    std::optional<FollowedStep> stepDue(MidiClock::time_point now, MidiClock::time_point by, int stepsPerBeat) override;
    std::string describe(int stepsPerBeat) override;
    bool takeStop() override;
    std::optional<std::int64_t> nextStep(int stepsPerBeat) override;
    void plan(const std::optional<StepPlanned>& next) override;
    bool playsAhead() const override { return steps_ != nullptr; }

    const MidiClockModel& model() const { return model_; }

private:
    void take(std::uint8_t status, MidiClock::time_point at, std::uint16_t songPosition, std::uint32_t placed);

    MidiClockModel model_;
    // The step of the last clock, not handed over yet.
    struct Pending {
        MidiClockModel::Step step;
        bool placed = false;
        std::optional<std::int16_t> note{};
    };
    std::optional<Pending> pending_;
    bool stopped_ = false;
    int stepsPerBeat_ = kStepsPerBeatAtFirst; // as the sequencer asked last
    ClockSteps* steps_ = nullptr;
    // The plans made last, by serial: the output tells which one it played, maybe after newer ones.
    struct Made {
        std::uint32_t serial = 0;
        StepPlanned plan;
    };
    std::array<Made, 8> made_{};
    std::uint32_t serial_ = 0;
    std::optional<StepPlanned> planned_; // the plan in force; empty: withdrawn
};

} // namespace tambrel
