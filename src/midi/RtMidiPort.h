#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midi/MidiPort.h"
#include "midi/PortSystem.h"

class RtMidiOut;

namespace tambrel {

class JackOutput;

// The real output: the platform's usual MIDI system first (ALSA sequencer on Linux, CoreMIDI,
// Windows MIDI), JACK next. Device n is port index n of the first system that offers that many
// ports. JACK is reached through a client of the panel's own, the other systems through RtMidi.
// Any error of a system leaves the port unopened, and sends then go nowhere; a system that goes
// away while a port is open is never called again but to free what it left. As a port system it
// lists the ports with MIDI objects apart from the one that sends, and opens a port by its name.
class RtMidiPort final : public MidiPort, public PortSystem {
public:
    explicit RtMidiPort(std::string clientName);
    ~RtMidiPort() override;

    bool open(int deviceId) override;
    void send(std::uint32_t message) override { deliver(message); }
    void close() override;

    PortLists listPorts() override;
    bool openPort(const PortRef& port) override;
    bool deliver(std::uint32_t message) override;
    void closePort() override { close(); }

    // Which MIDI system and port the panel is talking to, for the user's information.
    const std::string& description() const { return description_; }

private:
    bool openRtMidi(const PortRef& port, std::unique_ptr<RtMidiOut> out);
    void closeRtMidi();

    std::string clientName_;
    std::unique_ptr<RtMidiOut> out_;
    // The MIDI objects that made the last list, one per system in the lists' order (null where the
    // system is missing or is JACK), kept until the next open: the port opens through the object of
    // its system, so the start connects to the MIDI system once, not once to list and once to send.
    std::vector<std::unique_ptr<RtMidiOut>> listed_;
    // JACK's list and output; null where the panel was built without the JACK library, and RtMidi
    // then speaks to JACK too.
    std::unique_ptr<JackOutput> jack_;
    bool jackOpen_ = false;
    std::string description_ = "no MIDI output";
};

} // namespace tambrel
