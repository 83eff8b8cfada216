#include "midi/RtMidiPort.h"

#include <array>
#include <vector>

#include "midi/RtMidiApis.h"
#include "midi/RtMidiLister.h"

namespace tambrel {

using rtmidi::ApisToTry;
using rtmidi::IgnoreRtMidiError;

RtMidiPort::RtMidiPort(std::string clientName) : clientName_(std::move(clientName)) {}

RtMidiPort::~RtMidiPort() = default;

bool RtMidiPort::open(int deviceId) {
    if (deviceId < 0) return false;
    for (auto api : ApisToTry()) {
        try {
            auto out = std::make_unique<RtMidiOut>(api, clientName_);
            out->setErrorCallback(&IgnoreRtMidiError, nullptr);
            // openPort with an index that is not in the list only warns; check the list first.
            if (static_cast<unsigned>(deviceId) >= out->getPortCount()) continue;
            std::string portName = out->getPortName(static_cast<unsigned>(deviceId));
            out->openPort(static_cast<unsigned>(deviceId), "out");
            if (!out->isPortOpen()) continue;
            description_ = RtMidi::getApiDisplayName(api) + ": " + portName;
            out_ = std::move(out);
            return true;
        } catch (const RtMidiError&) {
            // This MIDI system is missing or refused: try the next one.
        }
    }
    return false;
}

PortLists RtMidiPort::listPorts() {
    listed_.clear();
    PortLists lists;
    for (auto api : ApisToTry()) {
        MidiSystemPorts ports{RtMidi::getApiDisplayName(api), rtmidi::KindOf(api), false, {}};
        std::unique_ptr<RtMidiOut> out;
        if (rtmidi::MayBeReachable(api)) {
            try {
                out = std::make_unique<RtMidiOut>(api, clientName_);
                out->setErrorCallback(&IgnoreRtMidiError, nullptr);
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
    // The object that listed this system, if it is still there, opens the port; the others go
    // (a JACK client would otherwise run in every cycle for nothing).
    std::unique_ptr<RtMidiOut> out =
        port.system < listed_.size() ? std::move(listed_[port.system]) : std::unique_ptr<RtMidiOut>{};
    close();
    const auto apis = ApisToTry();
    if (port.system >= apis.size()) return false;
    const RtMidi::Api api = apis[port.system];
    try {
        if (!out) {
            out = std::make_unique<RtMidiOut>(api, clientName_);
            out->setErrorCallback(&IgnoreRtMidiError, nullptr);
        }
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

void RtMidiPort::send(std::uint32_t message) {
    if (!out_) return;
    const std::array<unsigned char, 3> bytes{static_cast<unsigned char>(message & 0xFFu),
                                             static_cast<unsigned char>((message >> 8) & 0xFFu),
                                             static_cast<unsigned char>((message >> 16) & 0xFFu)};
    // Program Change and Channel Pressure carry one data byte; every other channel message two.
    const unsigned kind = bytes[0] & 0xF0u;
    const std::size_t length = (kind == 0xC0u || kind == 0xD0u) ? 2 : 3;
    try {
        out_->sendMessage(bytes.data(), length);
    } catch (const std::exception&) {
        // A failed send is ignored; the next one is tried as usual.
    }
}

void RtMidiPort::close() {
    listed_.clear();
    if (!out_) return;
    try {
        out_->closePort();
    } catch (const RtMidiError&) {
    }
    out_.reset();
}

} // namespace tambrel
