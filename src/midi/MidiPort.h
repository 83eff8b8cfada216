#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "midi/GridPoint.h"

namespace tambrel {

// The clock of the moments at which messages are due on the wire.
using MidiClock = std::chrono::steady_clock;

// The one way out to the synthesizer: a MIDI output device chosen by its number. The panel only
// sends; nothing ever comes back. Implementations turn every platform error into "not open" and
// never let an exception escape.
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // Opens output device `deviceId` (counting from 0). False when there is no such device.
    virtual bool open(int deviceId) = 0;
    // Puts one packed short message (status in the low byte, then the two data bytes) on the wire.
    virtual void send(std::uint32_t message) = 0;
    // The same, due on the wire at `due` (a moment already past: at once), and never before a
    // message sent earlier. A port that cannot time its messages sends at once.
    virtual void sendAt(std::uint32_t message, MidiClock::time_point due) {
        (void)due;
        send(message);
    }
    // The same, at `grid` on the grid of the clock the output follows (a step of the JACK
    // transport); `due` is that moment as the sender foresees it, for a port that follows no clock.
    virtual void sendOnGrid(std::uint32_t message, MidiClock::time_point due, const GridPoint& grid) {
        (void)grid;
        sendAt(message, due);
    }
    // A message that reached the wire by another way: the MIDI input's thru, written straight
    // into the output's JACK cycle, or a step's note that the output played at its clock; due at
    // `due` (the clock's zero: at once). A port that keeps track of what went out takes note of it.
    virtual void passed(std::uint32_t message, MidiClock::time_point due) {
        (void)message;
        (void)due;
    }
    virtual void close() = 0;
};

// A port that is never open: every message goes nowhere.
class NullPort final : public MidiPort {
public:
    bool open(int) override { return false; }
    void send(std::uint32_t) override {}
    void close() override {}
};

// One short message as its three numbers, for reading what went out.
struct ShortMessage {
    int status = 0;
    int byte1 = 0;
    int byte2 = 0;
    friend bool operator==(const ShortMessage&, const ShortMessage&) = default;
};

ShortMessage Unpack(std::uint32_t message);

// Keeps every packed message handed to it once it is open, in order; like a real port, it puts
// nothing on the wire before it is opened.
class RecordingPort final : public MidiPort {
public:
    bool open(int deviceId) override;
    void send(std::uint32_t message) override { sendAt(message, MidiClock::time_point{}); }
    void sendAt(std::uint32_t message, MidiClock::time_point due) override { sendOnGrid(message, due, {}); }
    void sendOnGrid(std::uint32_t message, MidiClock::time_point due, const GridPoint& grid) override {
        if (openedDevice < 0) return;
        sent.push_back(message);
        dues.push_back(due);
        grids.push_back(grid);
    }
    void passed(std::uint32_t message, MidiClock::time_point due) override {
        if (openedDevice < 0) return;
        passedOn.push_back(message);
        passedDues.push_back(due);
    }
    void close() override {
        closed = true;
        if (whenClosed) whenClosed();
    }

    std::vector<ShortMessage> messages() const;
    void clear() {
        sent.clear();
        dues.clear();
        grids.clear();
    }

    std::vector<std::uint32_t> sent;
    // When each message of `sent` was due; the clock's zero for a message due at once.
    std::vector<MidiClock::time_point> dues;
    // Where each was placed on a followed clock's grid; Kind::None for the others.
    std::vector<GridPoint> grids;
    // The messages that passed by another way (see MidiPort::passed), in order.
    std::vector<std::uint32_t> passedOn;
    std::vector<MidiClock::time_point> passedDues;
    int openedDevice = -1;
    bool closed = false;
    // Runs at the close, to look at what else had happened by then.
    std::function<void()> whenClosed;
};

} // namespace tambrel
