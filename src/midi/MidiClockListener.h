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
};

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
