#include "midi/RtMidiPort.h"

#include <array>
#include <optional>
#include <vector>

#include "midi/RtMidiApis.h"
#ifdef TAMBREL_HAVE_JACK
#include "midi/JackOutput.h"
#else
namespace tambrel {
// Without the JACK library nothing of this is ever made.
class JackOutput {
public:
    std::optional<std::vector<std::string>> list() { return std::nullopt; }
    bool open(const std::string&) { return false; }
    bool send(const std::uint8_t*, std::size_t) noexcept { return false; }
    void close() {}
};
} // namespace tambrel
#endif

namespace tambrel {

using rtmidi::ApisToTry;
using rtmidi::IgnoreRtMidiError;

namespace {

std::unique_ptr<RtMidiOut> MakeOut(RtMidi::Api api, const std::string& clientName) {
    auto out = std::make_unique<RtMidiOut>(api, clientName);
    out->setErrorCallback(&IgnoreRtMidiError, nullptr);
    return out;
}

} // namespace

RtMidiPort::RtMidiPort(std::string clientName) : clientName_(std::move(clientName)) {
#ifdef TAMBREL_HAVE_JACK
    jack_ = std::make_unique<JackOutput>(clientName_);
#endif
}

RtMidiPort::~RtMidiPort() = default;

bool RtMidiPort::open(int deviceId) {
    if (deviceId < 0) return false;
    const PortLists lists = listPorts();
    const auto n = static_cast<std::size_t>(deviceId);
    for (std::size_t s = 0; s < lists.size(); ++s)
        if (n < lists[s].ports.size() && openPort({s, n, lists[s].ports[n]})) return true;
    return false;
}

PortLists RtMidiPort::listPorts() {
    listed_.clear();
    PortLists lists;
    for (auto api : ApisToTry()) {
        MidiSystemPorts ports{RtMidi::getApiDisplayName(api), rtmidi::KindOf(api), false, {}};
        std::unique_ptr<RtMidiOut> out;
        if (api == RtMidi::UNIX_JACK && jack_) {
            if (auto names = jack_->list()) {
                ports.available = true;
                ports.ports = std::move(*names);
            }
        } else if (rtmidi::MayBeReachable(api)) {
            try {
                out = MakeOut(api, clientName_);
                const unsigned count = out->getPortCount();
                for (unsigned i = 0; i < count; ++i)
                    ports.ports.push_back(out->getPortName(i));
                ports.available = true;
            } catch (const std::exception&) {
                // This MIDI system is missing here.
                ports.ports.clear();
                out.reset();
            }
        }
        lists.push_back(std::move(ports));
        listed_.push_back(std::move(out));
    }
    return lists;
}

bool RtMidiPort::openPort(const PortRef& port) {
    const auto apis = ApisToTry();
    const bool toJack = port.system < apis.size() && apis[port.system] == RtMidi::UNIX_JACK && jack_;
    if (toJack) {
        // JACK names every port uniquely: the name is the port, wherever it stands in the list.
        // The client that listed opens it, and no RtMidi object is left to run in every cycle.
        closeRtMidi();
        jackOpen_ = jack_->open(port.name);
        if (jackOpen_) description_ = RtMidi::getApiDisplayName(apis[port.system]) + ": " + port.name;
        return jackOpen_;
    }
    // The object that listed this system, if it is still there, opens the port; the others go.
    std::unique_ptr<RtMidiOut> out =
        port.system < listed_.size() ? std::move(listed_[port.system]) : std::unique_ptr<RtMidiOut>{};
    close();
    if (port.system >= apis.size()) return false;
    return openRtMidi(port, std::move(out));
}

bool RtMidiPort::openRtMidi(const PortRef& port, std::unique_ptr<RtMidiOut> out) {
    const RtMidi::Api api = ApisToTry()[port.system];
    try {
        if (!out) out = MakeOut(api, clientName_);
        // The port may have moved in the list since it was listed: its name decides.
        const unsigned count = out->getPortCount();
        unsigned index = count;
        if (port.index < count && out->getPortName(static_cast<unsigned>(port.index)) == port.name)
            index = static_cast<unsigned>(port.index);
        for (unsigned i = 0; i < count && index == count; ++i)
            if (out->getPortName(i) == port.name) index = i;
        if (index == count) return false;
        out->openPort(index, "out");
        if (!out->isPortOpen()) return false;
        description_ = RtMidi::getApiDisplayName(api) + ": " + port.name;
        out_ = std::move(out);
        return true;
    } catch (const std::exception&) {
        // This MIDI system refused: the output stays closed.
    }
    return false;
}

bool RtMidiPort::deliver(std::uint32_t message) {
    if (!out_ && !jackOpen_) return false;
    const std::array<unsigned char, 3> bytes{static_cast<unsigned char>(message & 0xFFu),
                                             static_cast<unsigned char>((message >> 8) & 0xFFu),
                                             static_cast<unsigned char>((message >> 16) & 0xFFu)};
    // Program Change and Channel Pressure carry one data byte; every other channel message two.
    const unsigned kind = bytes[0] & 0xF0u;
    const std::size_t length = (kind == 0xC0u || kind == 0xD0u) ? 2 : 3;
    if (jackOpen_) return jack_->send(bytes.data(), length);
    try {
        out_->sendMessage(bytes.data(), length);
        return true;
    } catch (const std::exception&) {
        // A failed send is dropped; the next one is tried as usual.
    }
    return false;
}

void RtMidiPort::close() {
    if (jack_) jack_->close();
    jackOpen_ = false;
    closeRtMidi();
}

void RtMidiPort::closeRtMidi() {
    listed_.clear();
    description_ = "no MIDI output";
    if (!out_) return;
    try {
        out_->closePort();
    } catch (const RtMidiError&) {
    }
    out_.reset();
}

} // namespace tambrel
