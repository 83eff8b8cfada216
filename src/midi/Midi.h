#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "midi/MidiPort.h"

namespace tambrel {

// Message kinds, all on MIDI channel 1.
inline constexpr std::int16_t kControlChange = 176;
inline constexpr std::int16_t kPitchBend = 224;
inline constexpr std::int16_t kNoteOn = 144;
inline constexpr std::int16_t kNoteOff = 128;
inline constexpr std::int16_t kVelocity = 64;

// Forms the packed short message Status + 256 x Byte1 + 65536 x Byte2. Empty when the status is
// not a channel message's status byte (128..239) or a data byte lies outside 0..127: such a data
// byte would reach the synthesizer as a status byte, and the panel sends no system messages. The
// numbers are checked as they are, before any narrowing, so a note number that a Note Offset
// pushed past 16 bits cannot wrap around into range.
std::optional<std::uint32_t> PackShortMessage(int Status, int Byte1, int Byte2);

// The output routines of the panel. Every message of the system leaves through MidiSend, in call
// order, at once (or at the moment it is due): no pacing, no filter beyond the byte ranges.
class Midi {
public:
    explicit Midi(MidiPort& port) : port_(port) {}

    void MidiOpen(std::int16_t deviceId);
    // Takes the full integers (every 16-bit message byte converts to them unchanged) so that the
    // range check sees the number that was formed.
    void MidiSend(int Status, int Byte1, int Byte2);
    // The same, due on the wire at `due` rather than at once: the sequencer's notes, timed to
    // their step. Still in call order with every other message.
    void MidiSendAt(int Status, int Byte1, int Byte2, MidiClock::time_point due);
    // The same, at `grid` on the grid of a clock the output follows (a step of the JACK transport),
    // foreseen for `due`.
    void MidiSendOnGrid(int Status, int Byte1, int Byte2, MidiClock::time_point due, const GridPoint& grid);
    // A message of the MIDI input that has reached the wire already, passed straight into the
    // output's JACK cycle: the port and the observers take note of it as of one sent.
    void MidiPassed(const ShortMessage& m) { MidiPlaced(m.status, m.byte1, m.byte2, {}); }
    // A step's note that the output played by itself at its clock's frame (see ClockSteps), due on
    // the wire at `due`: taken note of as MidiPassed does.
    void MidiPlaced(int Status, int Byte1, int Byte2, MidiClock::time_point due);
    // After the close nothing more goes out: the application ends right after it.
    void MidiClose();
    void MidiSend(const ShortMessage& m);

    bool isOpen() const { return open_; }

    // Runs with every message that went out, after the port has it, and when it is due on the wire
    // (the clock's zero: at once): a view can follow what the panel sent (the sounding notes)
    // without standing in the message's way.
    using SentObserver = std::function<void(const ShortMessage&, MidiClock::time_point due)>;
    void observeSent(SentObserver observer) { observers_.push_back(std::move(observer)); }

private:
    void tellObservers(int Status, int Byte1, int Byte2, MidiClock::time_point due = {}) const;

    MidiPort& port_;
    bool open_ = false;
    bool closed_ = false;
    std::vector<SentObserver> observers_;
};

} // namespace tambrel
