#pragma once

#include <functional>
#include <optional>

#include "midi/TransportGrid.h"
#include "performance/StepClock.h"

namespace tambrel {

// The JACK transport as a clock of the sequencer: a step on every 1/stepsPerBeat beat of the
// timebase master's grid, numbered by whole steps since the song's start, so that after a
// relocation the sequence is in phase with the bars; the steps come while the transport rolls.
// It foresees each step's moment from the last cycle's position and tempo (for when to hand it
// over); the output's process callback puts it at its frame from the position it sees then.
class TransportFollower final : public FollowedClock {
public:
    // The transport as the panel's JACK client saw it last; empty without a JACK client.
    using Read = std::function<std::optional<TransportState>()>;
    // The client's part in a start: whether starts wait for the panel, and that the step the
    // transport starts on (in that epoch) has been handed over.
    struct Starts {
        std::function<void(bool hold)> hold;
        std::function<void(std::uint32_t epoch)> ready;
    };
    // Going on from the step handed over last, a step whose moment passed less than this ago is
    // still handed over (late, at once) rather than lost.
    static constexpr auto kLateAllowance = std::chrono::milliseconds(20);

    explicit TransportFollower(Read read, Starts starts = {}) : read_(std::move(read)), starts_(std::move(starts)) {}

    bool leads() override;
    std::optional<FollowedStep> stepDue(MidiClock::time_point now, MidiClock::time_point by, int stepsPerBeat) override;
    std::string describe(int stepsPerBeat) override;
    void setWanted(bool wanted) override;
    void handedOver(const FollowedStep& step) override;
    bool placesNoteEnds() const override { return true; }

private:
    // The state read now, and the step that comes next with its moment.
    struct Next {
        std::int64_t position;
        MidiClock::time_point due;
    };
    std::optional<Next> next(MidiClock::time_point now, int stepsPerBeat);
    MidiClock::time_point momentOf(std::int64_t position, int stepsPerBeat) const;

    Read read_;
    Starts starts_;
    bool wanted_ = false;
    std::optional<TransportState> state_;
    std::optional<std::int64_t> handed_; // the step handed over last, in this epoch
    std::uint32_t epoch_ = 0;
    int stepsPerBeat_ = 0;
};

} // namespace tambrel
