#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "midi/MidiPort.h"
#include "midi/PortSystem.h"

namespace tambrel::testing {

// MIDI systems whose port lists a test sets; each port keeps what it received while it was open.
// A system's server can stop under an open port: the port is then unlisted, nothing sent reaches
// it, and any call into it but the one close that frees it is counted as a fault.
class FakePortSystem final : public PortSystem {
public:
    PortLists listPorts() override {
        ++listings;
        return lists;
    }
    bool openPort(const PortRef& port) override {
        if (serverGone) ++callsIntoDeadServer;
        closePort();
        if (port.system >= lists.size()) return false;
        if (refused.contains(port.name)) {
            ++refusals;
            return false;
        }
        const auto& names = lists[port.system].ports;
        if (std::find(names.begin(), names.end(), port.name) == names.end()) return false;
        open = port;
        opened.push_back(port.name);
        return true;
    }
    bool deliver(std::uint32_t message) override {
        if (open && !serverGone) {
            received[open->name].push_back(Unpack(message));
            return true;
        }
        ++dropped;
        return false;
    }
    // A timed message reaches the port at once; its due time is kept beside it.
    bool deliverAt(std::uint32_t message, MidiClock::time_point due) override {
        const bool delivered = deliver(message);
        if (delivered) dues[open->name].push_back(due);
        return delivered;
    }
    void closePort() override {
        open.reset();
        serverGone = false;
    }

    // The server of system `s` stops: the system is missing from the lists it gives.
    void serverStops(std::size_t s) {
        lists[s] = {lists[s].system, lists[s].kind, false, {}};
        serverGone = open && open->system == s;
    }

    // What reached `port` since the last call.
    std::vector<ShortMessage> take(const std::string& port) {
        auto m = std::move(received[port]);
        received[port].clear();
        return m;
    }
    std::size_t receivedTotal() const {
        std::size_t n = 0;
        for (const auto& [name, messages] : received)
            n += messages.size();
        return n;
    }

    PortLists lists;
    std::set<std::string> refused; // ports that are listed but will not open
    int refusals = 0;              // opens that a refused port turned down
    std::optional<PortRef> open;
    std::vector<std::string> opened; // every successful open, in order
    std::map<std::string, std::vector<ShortMessage>> received;
    std::map<std::string, std::vector<MidiClock::time_point>> dues; // of the timed messages received
    int dropped = 0;
    bool serverGone = false; // the open port's server stopped; only its close is allowed
    int callsIntoDeadServer = 0;
    int listings = 0;
};

inline MidiSystemPorts Alsa(std::vector<std::string> ports) {
    return {"ALSA", MidiSystemKind::AlsaSequencer, true, std::move(ports)};
}
inline MidiSystemPorts NoAlsa() { return {"ALSA", MidiSystemKind::AlsaSequencer, false, {}}; }
inline MidiSystemPorts NoJack() { return {"JACK", MidiSystemKind::Jack, false, {}}; }
inline MidiSystemPorts Jack(std::vector<std::string> ports) {
    return {"JACK", MidiSystemKind::Jack, true, std::move(ports)};
}
inline MidiSystemPorts Windows(std::vector<std::string> ports) {
    return {"Windows MultiMedia", MidiSystemKind::WindowsMultimedia, true, std::move(ports)};
}

} // namespace tambrel::testing
