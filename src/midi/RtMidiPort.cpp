#include "midi/RtMidiPort.h"

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "midi/FrameOffset.h"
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
    bool sendAt(const std::uint8_t*, std::size_t, std::int64_t, const GridPoint& = {}) noexcept { return false; }
    std::optional<TransportState> transport() const { return std::nullopt; }
    void holdTransportStarts(bool) noexcept {}
    void readyToStart(std::uint32_t) noexcept {}
    void close() {}
};
} // namespace tambrel
#endif

namespace tambrel {

using rtmidi::ApisToTry;
using rtmidi::IgnoreRtMidiError;

namespace {

std::array<unsigned char, 3> MessageBytes(std::uint32_t message) {
    return {static_cast<unsigned char>(message & 0xFFu), static_cast<unsigned char>((message >> 8) & 0xFFu),
            static_cast<unsigned char>((message >> 16) & 0xFFu)};
}

// Program Change and Channel Pressure carry one data byte; every other channel message two.
std::size_t MessageLength(unsigned char status) {
    const unsigned kind = status & 0xF0u;
    return (kind == 0xC0u || kind == 0xD0u) ? 2 : 3;
}

std::unique_ptr<RtMidiOut> MakeOut(RtMidi::Api api, const std::string& clientName) {
    auto out = std::make_unique<RtMidiOut>(api, clientName);
    out->setErrorCallback(&IgnoreRtMidiError, nullptr);
    return out;
}

} // namespace

RtMidiPort::RtMidiPort(std::string clientName)
    : clientName_(std::move(clientName)), sender_([this](std::uint32_t message) { write(message); }) {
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
        const auto index = rtmidi::PortIndexNow(*out, port);
        if (!index) return false;
        out->openPort(*index, "out");
        if (!out->isPortOpen()) return false;
        description_ = RtMidi::getApiDisplayName(api) + ": " + port.name;
        out_ = std::move(out);
        return true;
    } catch (const std::exception&) {
        // This MIDI system refused: the output stays closed.
    }
    return false;
}

bool RtMidiPort::deliver(std::uint32_t message) { return deliverTimed(message, std::nullopt); }

bool RtMidiPort::deliverAt(std::uint32_t message, MidiClock::time_point due) { return deliverTimed(message, due); }

bool RtMidiPort::deliverOnGrid(std::uint32_t message, MidiClock::time_point due, const GridPoint& grid) {
    return deliverTimed(message, due, grid);
}

std::optional<TransportState> RtMidiPort::transport() const {
    if (!jackOpen_) return std::nullopt;
    return jack_->transport();
}

ClockSteps* RtMidiPort::clockSteps() {
#ifdef TAMBREL_HAVE_JACK
    if (jack_) return &jack_->clockSteps();
#endif
    return nullptr;
}

void RtMidiPort::holdTransportStarts(bool hold) {
    if (jack_) jack_->holdTransportStarts(hold);
}

void RtMidiPort::readyToStart(std::uint32_t epoch) {
    if (jack_) jack_->readyToStart(epoch);
}

bool RtMidiPort::deliverTimed(std::uint32_t message, std::optional<MidiClock::time_point> due, const GridPoint& grid) {
    if (!out_ && !jackOpen_) return false;
    if (jackOpen_) {
        const auto bytes = MessageBytes(message);
        const std::int64_t dueNs =
            due ? std::chrono::duration_cast<std::chrono::nanoseconds>(due->time_since_epoch()).count() : kDueAtOnce;
        return jack_->sendAt(bytes.data(), MessageLength(bytes[0]), dueNs, grid);
    }
    // Handed over: a message that cannot go out when it is due is dropped there.
    sender_.send(message, due.value_or(MidiClock::time_point::min()));
    return true;
}

void RtMidiPort::write(std::uint32_t message) {
    const auto bytes = MessageBytes(message);
    try {
        out_->sendMessage(bytes.data(), MessageLength(bytes[0]));
    } catch (const std::exception&) {
        // A failed send is dropped; the next one is tried as usual.
    }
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
    sender_.finish(); // the messages that wait go out first
    try {
        out_->closePort();
    } catch (const RtMidiError&) {
    }
    out_.reset();
}

} // namespace tambrel
