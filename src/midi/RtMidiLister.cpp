/*
 * Keeps one listing object per MIDI system alive between calls and builds the port lists from
 * them. The constructor fixes one entry for each system in the order of ApisToTry, and list()
 * answers in that same order, missing systems included, since a PortRef finds its system by place.
 * JACK goes through its own lister, the others through RtMidi objects made on demand and dropped
 * when one fails.
 */
#include "midi/RtMidiLister.h"

#include <algorithm>
#include <filesystem>

#include "midi/RtMidiApis.h"
#ifdef TAMBREL_HAVE_JACK
#include "midi/JackOutput.h"
#include "midi/JackPorts.h"
#endif

namespace tambrel {

namespace {
// Lists between two attempts to reach a missing system.
constexpr int kListsBetweenRetries = 10;

using rtmidi::MayBeReachable;
} // namespace

struct RtMidiLister::System {
    RtMidi::Api api;
    // The object that lists: an RtMidiOut, or an RtMidiIn for the sources.
    std::unique_ptr<RtMidiOut> out;
    std::unique_ptr<RtMidiIn> in;
    // Null while neither object exists, which list() takes as a system not reached yet or lost.
    RtMidi* lister() const { return out ? static_cast<RtMidi*>(out.get()) : in.get(); }
    void reset() {
        out.reset();
        in.reset();
    }
    int listsUntilRetry = 0;
#ifdef TAMBREL_HAVE_JACK
    std::unique_ptr<SharedJackPorts> jack; // JACK's list without a client that runs in every cycle
#endif
};

RtMidiLister::RtMidiLister(std::string clientName, ListedPorts listed, JackOutput* jack)
    : clientName_(std::move(clientName)), listed_(listed), jack_(jack) {
    for (auto api : rtmidi::ApisToTry()) {
        auto system = std::make_unique<System>();
        system->api = api;
#ifdef TAMBREL_HAVE_JACK
        if (api == RtMidi::UNIX_JACK)
            system->jack = std::make_unique<SharedJackPorts>(clientName_, jack_ ? &jack_->connection() : nullptr);
#endif
        systems_.push_back(std::move(system));
    }
}

void RtMidiLister::QuietenMidiLibraries() {
#ifdef TAMBREL_HAVE_JACK
    JackPorts::QuietenLibrary();
#endif
}

// Defaulted here, where System is complete, because the header only declares it and unique_ptr
// needs the whole type to delete it.
RtMidiLister::~RtMidiLister() = default;

PortLists RtMidiLister::list() {
    PortLists lists;
    for (auto& system : systems_) {
        MidiSystemPorts ports{RtMidi::getApiDisplayName(system->api), rtmidi::KindOf(system->api), false, {}};
#ifdef TAMBREL_HAVE_JACK
        if (system->jack) {
            if (auto names = listed_ == ListedPorts::Sources ? system->jack->listSources() : system->jack->list()) {
                ports.available = true;
                ports.ports = std::move(*names);
            }
            lists.push_back(std::move(ports));
            continue;
        }
#endif
        // The count runs down whether or not the object exists. An attempt sets it to 10, so after
        // a failed one the next ten calls only count down to 0 and the eleventh tries again.
        if (system->lister() || system->listsUntilRetry > 0) {
            system->listsUntilRetry = std::max(system->listsUntilRetry - 1, 0);
        } else if (MayBeReachable(system->api)) {
            system->listsUntilRetry = kListsBetweenRetries;
            try {
                if (listed_ == ListedPorts::Sources)
                    system->in = std::make_unique<RtMidiIn>(system->api, clientName_);
                else
                    system->out = std::make_unique<RtMidiOut>(system->api, clientName_);
                system->lister()->setErrorCallback(&rtmidi::IgnoreRtMidiError, nullptr);
            } catch (const std::exception&) {
                // This MIDI system is missing here.
            }
        }
        if (RtMidi* lister = system->lister()) {
            try {
                const unsigned count = lister->getPortCount();
                for (unsigned i = 0; i < count; ++i) {
                    // Empty when the port went away while listing.
                    std::string name = lister->getPortName(i);
                    if (!name.empty()) ports.ports.push_back(std::move(name));
                }
                ports.available = true;
            } catch (const std::exception&) {
                // Names gathered before the failure are dropped and available stays false; a later
                // call makes a new object once the count is 0.
                ports.ports.clear();
                system->reset();
            }
        }
        lists.push_back(std::move(ports));
    }
    return lists;
}

} // namespace tambrel
