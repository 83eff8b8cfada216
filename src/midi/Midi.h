#pragma once

#include <cstdint>
#include <optional>

#include "midi/MidiPort.h"

namespace tambrel {

// Message kinds, all on MIDI channel 1.
inline constexpr std::int16_t kControlChange = 176;
inline constexpr std::int16_t kPitchBend = 224;
inline constexpr std::int16_t kNoteOn = 144;
inline constexpr std::int16_t kNoteOff = 128;
inline constexpr std::int16_t kVelocity = 64;

// Forms the packed short message Status + 256 x Byte1 + 65536 x Byte2. Empty when the status is
// not a status byte (128..255) or a data byte lies outside 0..127: such a byte would reach the
// synthesizer as a status byte.
std::optional<std::uint32_t> PackShortMessage(std::int16_t Status, std::int16_t Byte1, std::int16_t Byte2);

// The output routines of the panel. Every message of the system leaves through MidiSend, in call
// order, at once: no queue, no pacing, no filter beyond the byte ranges.
class Midi {
public:
    explicit Midi(MidiPort& port) : port_(port) {}

    void MidiOpen(std::int16_t deviceId);
    void MidiSend(std::int16_t Status, std::int16_t Byte1, std::int16_t Byte2);
    void MidiClose();
    void MidiSend(const ShortMessage& m);

    bool isOpen() const { return open_; }

private:
    MidiPort& port_;
    bool open_ = false;
};

} // namespace tambrel
