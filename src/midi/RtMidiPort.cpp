#include "midi/RtMidiPort.h"

#include <rtmidi/RtMidi.h>

#include <array>
#include <vector>

namespace tambrel {

namespace {

// RtMidi reports warnings through this callback instead of printing them; the panel reports
// nothing for the port, so they are dropped.
void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

std::vector<RtMidi::Api> ApisToTry() {
    std::vector<RtMidi::Api> apis;
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    for (auto api : compiled)
        if (api != RtMidi::UNIX_JACK && api != RtMidi::RTMIDI_DUMMY) apis.push_back(api);
    for (auto api : compiled)
        if (api == RtMidi::UNIX_JACK) apis.push_back(api);
    return apis;
}

} // namespace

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
    } catch (const RtMidiError&) {
        // A failed send is ignored; the next one is tried as usual.
    }
}

void RtMidiPort::close() {
    if (!out_) return;
    try {
        out_->closePort();
    } catch (const RtMidiError&) {
    }
    out_.reset();
}

} // namespace tambrel
