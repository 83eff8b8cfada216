#pragma once

#include <optional>

#include "midi/MidiClockListener.h"
#include "midi/MidiClockModel.h"
#include "performance/StepClock.h"

namespace tambrel {

// The MIDI clock from the input as a clock of the sequencer: fed the real-time messages with the
// moments they came, it gives the step of each clock that begins one, at that clock's moment (the
// step goes out at once). Stop, and clocks that stop coming for two seconds, stop the steps; the
// sequencer then ends a note that still sounds. Chosen, it always leads: until a clock comes in
// the steps stand, as they do while it is stopped.
class MidiClockFollower final : public FollowedClock {
public:
    // One real-time message of the input; `songPosition` for a Song Position Pointer.
    void received(std::uint8_t status, MidiClock::time_point at, std::uint16_t songPosition = 0);
    // The same, as the MIDI input hands it over.
    void received(const ClockMessage& message);

    bool leads() override { return true; }
    std::optional<FollowedStep> stepDue(MidiClock::time_point now, MidiClock::time_point by, int stepsPerBeat) override;
    std::string describe(int stepsPerBeat) override;
    bool takeStop() override;

    const MidiClockModel& model() const { return model_; }

private:
    MidiClockModel model_;
    std::optional<MidiClockModel::Step> pending_; // the step of the last clock, not handed over yet
    bool stopped_ = false;
    int stepsPerBeat_ = kStepsPerBeatAtFirst; // as the sequencer asked last
};

} // namespace tambrel
