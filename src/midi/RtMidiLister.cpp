#include "midi/RtMidiLister.h"

#include "midi/RtMidiApis.h"

namespace tambrel {

namespace {
// Lists between two attempts to reach a missing system.
constexpr int kListsBetweenRetries = 10;
} // namespace

struct RtMidiLister::System {
    RtMidi::Api api;
    std::unique_ptr<RtMidiOut> out;
    int listsUntilRetry = 0;
};

RtMidiLister::RtMidiLister(std::string clientName) : clientName_(std::move(clientName)) {
    for (auto api : rtmidi::ApisToTry())
        systems_.push_back(std::make_unique<System>(System{api, nullptr, 0}));
}

RtMidiLister::~RtMidiLister() = default;

PortLists RtMidiLister::list() {
    PortLists lists;
    for (auto& system : systems_) {
        MidiSystemPorts ports{RtMidi::getApiDisplayName(system->api), rtmidi::KindOf(system->api), false, {}};
        if (!system->out && system->listsUntilRetry-- <= 0) {
            system->listsUntilRetry = kListsBetweenRetries;
            try {
                system->out = std::make_unique<RtMidiOut>(system->api, clientName_);
                system->out->setErrorCallback(&rtmidi::IgnoreRtMidiError, nullptr);
            } catch (const std::exception&) {
                // This MIDI system is missing here.
            }
        }
        if (system->out) {
            try {
                const unsigned count = system->out->getPortCount();
                for (unsigned i = 0; i < count; ++i) {
                    // Empty when the port went away while listing.
                    std::string name = system->out->getPortName(i);
                    if (!name.empty()) ports.ports.push_back(std::move(name));
                }
                ports.available = true;
            } catch (const std::exception&) {
                ports.ports.clear();
                system->out.reset();
            }
        }
        lists.push_back(std::move(ports));
    }
    return lists;
}

} // namespace tambrel
