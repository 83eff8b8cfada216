#pragma once

#include <memory>
#include <string>

#include "midi/InputSystem.h"

class RtMidiIn;

namespace tambrel {

class InputReceiver;
class JackOutput;

// The real input: JACK through the panel's own JACK client (a second port beside the output's, so
// that what comes in and what goes out meet in one cycle), the other MIDI systems through RtMidi,
// whose input thread hands each message to the receiver. The sources are listed in the order of
// the output's systems.
class RtMidiInput final : public InputSystem {
public:
    // `jack`: the output's JACK client; null where the panel was built without the JACK library.
    RtMidiInput(std::string clientName, JackOutput* jack, InputReceiver& receiver);
    ~RtMidiInput() override;
    RtMidiInput(const RtMidiInput&) = delete;
    RtMidiInput& operator=(const RtMidiInput&) = delete;

    PortLists listSources() override;
    bool openSource(const PortRef& source) override;
    void closeSource() override;
    bool sourceAlive() const override;

private:
    static void Received(double deltaSeconds, std::vector<unsigned char>* message, void* self);
    bool openRtMidi(const PortRef& source);

    std::string clientName_;
    JackOutput* jack_;
    InputReceiver& receiver_;
    std::unique_ptr<RtMidiIn> in_;
    bool jackOpen_ = false;
};

} // namespace tambrel
