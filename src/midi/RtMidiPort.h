#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/MidiPort.h"
#include "midi/PortSystem.h"
#include "midi/TimedSender.h"
#include "midi/TransportGrid.h"

class RtMidiOut;

namespace tambrel {

class ClockSteps;
class JackOutput;

// The real output: the platform's usual MIDI system first (ALSA sequencer on Linux, CoreMIDI,
// Windows MIDI), JACK next. Device n is port index n of the first system that offers that many
// ports. JACK is reached through a client of the panel's own, the other systems through RtMidi.
// Any error of a system leaves the port unopened, and sends then go nowhere; a system that goes
// away while a port is open is never called again but to free what it left. As a port system it
// lists the ports with MIDI objects apart from the one that sends, and opens a port by its name.
// Timed messages reach JACK at their frame; on the other systems a sender thread puts them on
// the wire at their due times, in the order sent.
class RtMidiPort final : public MidiPort, public PortSystem {
public:
    explicit RtMidiPort(std::string clientName);
    ~RtMidiPort() override;

    bool open(int deviceId) override;
    void send(std::uint32_t message) override { deliver(message); }
    void sendAt(std::uint32_t message, MidiClock::time_point due) override { deliverAt(message, due); }
    void sendOnGrid(std::uint32_t message, MidiClock::time_point due, const GridPoint& grid) override {
        deliverOnGrid(message, due, grid);
    }
    void close() override;

    PortLists listPorts() override;
    bool openPort(const PortRef& port) override;
    bool deliver(std::uint32_t message) override;
    bool deliverAt(std::uint32_t message, MidiClock::time_point due) override;
    // On JACK at the grid's frame; elsewhere at the foreseen moment.
    bool deliverOnGrid(std::uint32_t message, MidiClock::time_point due, const GridPoint& grid) override;
    // The JACK transport as the panel's JACK client sees it; empty while the output is not on JACK.
    std::optional<TransportState> transport() const;
    // See JackOutput: a start of the transport waits for the sequencer's first step.
    void holdTransportStarts(bool hold);
    void readyToStart(std::uint32_t epoch);
    void closePort() override { close(); }

    // Which MIDI system and port the panel is talking to, for the user's information.
    const std::string& description() const { return description_; }
    // The panel's own JACK client, which the input shares; null without the JACK library.
    JackOutput* jackClient() { return jack_.get(); }
    // Where the sequencer plans the MIDI clock's steps for the JACK client to play at their clocks;
    // null without the JACK library.
    ClockSteps* clockSteps();

private:
    bool openRtMidi(const PortRef& port, std::unique_ptr<RtMidiOut> out);
    // Due at once when `due` is empty.
    bool deliverTimed(std::uint32_t message, std::optional<MidiClock::time_point> due, const GridPoint& grid = {});
    void write(std::uint32_t message);
    void closeRtMidi();

    std::string clientName_;
    std::unique_ptr<RtMidiOut> out_;
    // Writes to out_, each message at its time; finished before out_ closes.
    TimedSender sender_;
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
