#pragma once

#include <cstdint>
#include <optional>

namespace tambrel {

// A timing message of the MIDI input, for a clock that follows another device: the 24 ticks a
// quarter note, Start, Continue, Stop, and the Song Position Pointer.
struct ClockMessage {
    enum class Kind { Tick, Start, Continue, Stop, SongPosition };
    Kind kind = Kind::Tick;
    int songPosition = 0;    // SongPosition: the sixteenth notes since the start of the song
    std::int64_t timeNs = 0; // when it came in, on the steady clock (the panel's MidiClock)
    // On JACK: the frame time (jack_last_frame_time of its cycle plus its offset) at which it came
    // in, so that what follows it can be written at that very frame; empty on the other systems.
    std::optional<std::uint32_t> frame;
    // On JACK, where the output played the step planned for this clock itself, at the clock's
    // frame: that plan's serial (see ClockSteps); 0 where it did not.
    std::uint32_t placed = 0;
};

// The status byte of each kind of timing message.
struct ClockStatus {
    std::uint8_t status;
    ClockMessage::Kind kind;
};
inline constexpr ClockStatus kClockStatuses[] = {
    {0xF8, ClockMessage::Kind::Tick}, {0xFA, ClockMessage::Kind::Start},        {0xFB, ClockMessage::Kind::Continue},
    {0xFC, ClockMessage::Kind::Stop}, {0xF2, ClockMessage::Kind::SongPosition},
};
inline std::uint8_t StatusOf(ClockMessage::Kind kind) {
    for (const auto& row : kClockStatuses)
        if (row.kind == kind) return row.status;
    return 0;
}

// Hears the input's timing messages: the hook for a clock that follows the input. The input calls
// it on its own thread as each message is read, in the order they came; on JACK that is the
// process callback, at realtime priority, so an implementation neither blocks nor allocates and
// hands on what its own thread needs. Nothing else of the input reaches it.
class MidiClockListener {
public:
    virtual void clockReceived(const ClockMessage& message) noexcept = 0;

protected:
    ~MidiClockListener() = default;
};

} // namespace tambrel
