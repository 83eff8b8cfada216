#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/MidiPort.h"

namespace tambrel {

// The MIDI systems the panel can send through, each with its own way of naming ports.
enum class MidiSystemKind { AlsaSequencer, Jack, WindowsMultimedia, CoreMidi, Other };

// One MIDI system and the output ports it offers now, named as the system lists them.
struct MidiSystemPorts {
    std::string system; // for the user: "ALSA", "JACK", ...
    MidiSystemKind kind = MidiSystemKind::Other;
    bool available = true; // false: the system is missing on this machine
    std::vector<std::string> ports;
    friend bool operator==(const MidiSystemPorts&, const MidiSystemPorts&) = default;
};

// Every MIDI system the panel uses, in the order it tries them: device n is port n of the first
// system that offers more than n ports.
using PortLists = std::vector<MidiSystemPorts>;

// One port of the lists: its system's place in the lists, its place in that system's list, and
// its name there.
struct PortRef {
    std::size_t system = 0;
    std::size_t index = 0;
    std::string name;
    friend bool operator==(const PortRef&, const PortRef&) = default;
};

// The MIDI systems behind the panel's output: what ports exist, and one port open for sending.
// Implementations catch every failure of the MIDI system: a port that will not open gives false,
// a failed send is dropped. A system that vanishes (a JACK server that stops) leaves its port
// unlisted; the close that follows frees what is left of it and never fails.
class PortSystem {
public:
    virtual ~PortSystem() = default;
    virtual PortLists listPorts() = 0;
    // Closes the port that is open, if any, and opens `port`. The name decides when the port has
    // moved in its list since it was listed.
    virtual bool openPort(const PortRef& port) = 0;
    // One packed short message to the open port. False when it went nowhere: none is open, or
    // the port or its system has gone away since it opened (as far as the system tells).
    virtual bool deliver(std::uint32_t message) = 0;
    // The same, due on the wire at `due`, after every message delivered before it (one delivered
    // at once after it goes after it too). A system that cannot time its messages sends at once.
    virtual bool deliverAt(std::uint32_t message, MidiClock::time_point due) {
        (void)due;
        return deliver(message);
    }
    virtual void closePort() = 0;
};

} // namespace tambrel
