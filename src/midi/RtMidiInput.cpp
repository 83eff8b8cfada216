/*
 * Lists the MIDI sources of each system and feeds one open source to the receiver. Opening closes
 * the previous source and restarts the receiver, then goes either to the shared JACK client or to
 * an RtMidiIn of its own; jackOpen_ and in_ record which of the two is in use. On the RtMidi path
 * messages arrive on the library's input thread through Received, which stamps them with the
 * steady clock. The receiver and the JACK client are borrowed and must outlive this object, whose
 * destructor closes the source.
 */
#include "midi/RtMidiInput.h"

#include <chrono>
#include <span>

#include "midi/InputReceiver.h"
#include "midi/RtMidiApis.h"
#ifdef TAMBREL_HAVE_JACK
#include "midi/JackOutput.h"
#endif

namespace tambrel {

namespace {

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr const char* kInputPortName = "in";

} // namespace

RtMidiInput::RtMidiInput(std::string clientName, JackOutput* jack, InputReceiver& receiver)
    : clientName_(std::move(clientName)), jack_(jack), receiver_(receiver) {}

RtMidiInput::~RtMidiInput() { closeSource(); }

PortLists RtMidiInput::listSources() {
    PortLists lists;
    for (auto api : rtmidi::ApisToTry()) {
        MidiSystemPorts ports{RtMidi::getApiDisplayName(api), rtmidi::KindOf(api), false, {}};
        if (api == RtMidi::UNIX_JACK && jack_) {
#ifdef TAMBREL_HAVE_JACK
            if (auto names = jack_->listSources()) {
                ports.available = true;
                ports.ports = std::move(*names);
            }
#endif
        } else if (rtmidi::MayBeReachable(api)) {
            try {
                RtMidiIn in(api, clientName_);
                in.setErrorCallback(&rtmidi::IgnoreRtMidiError, nullptr);
                const unsigned count = in.getPortCount();
                // Skipping an empty name shifts the ones behind it: of A, an empty name and C, C
                // is listed at 1 while RtMidi has it at 2. PortIndexNow makes up for that through
                // the name.
                for (unsigned i = 0; i < count; ++i)
                    if (std::string name = in.getPortName(i); !name.empty()) ports.ports.push_back(std::move(name));
                ports.available = true;
            } catch (const std::exception&) {
                // This MIDI system is missing here.
                ports.ports.clear();
            }
        }
        // A missing system is listed too, without ports, so that positions here match those of
        // ApisToTry.
        lists.push_back(std::move(ports));
    }
    return lists;
}

bool RtMidiInput::openSource(const PortRef& source) {
    closeSource();
    receiver_.restart();
    const auto apis = rtmidi::ApisToTry();
    // openRtMidi indexes the list without a check of its own, so the range is settled here.
    if (source.system >= apis.size()) return false;
    if (apis[source.system] == RtMidi::UNIX_JACK && jack_) {
#ifdef TAMBREL_HAVE_JACK
        // JACK names every port uniquely: the name is the port.
        jackOpen_ = jack_->openInput(source.name, receiver_);
#endif
        return jackOpen_;
    }
    return openRtMidi(source);
}

bool RtMidiInput::openRtMidi(const PortRef& source) {
    const RtMidi::Api api = rtmidi::ApisToTry()[source.system];
    try {
        auto in = std::make_unique<RtMidiIn>(api, clientName_);
        in->setErrorCallback(&rtmidi::IgnoreRtMidiError, nullptr);
        const auto index = rtmidi::PortIndexNow(*in, source);
        if (!index) return false;
        // SysEx and Active Sensing are of no use to the panel; the clock's messages are.
        in->ignoreTypes(true, false, true);
        // Set before the port opens, so the first message already goes to Received and not into
        // RtMidi's own queue.
        in->setCallback(&Received, this);
        in->openPort(*index, kInputPortName);
        // With an error callback set, RtMidi hands errors to it instead of throwing, so a failed
        // open shows only here.
        if (!in->isPortOpen()) return false;
        in_ = std::move(in);
        return true;
    } catch (const std::exception&) {
        // This MIDI system refused: the input stays closed.
    }
    return false;
}

void RtMidiInput::Received(double, std::vector<unsigned char>* message, void* self) {
    if (!message || message->empty()) return;
    auto& input = *static_cast<RtMidiInput*>(self);
    input.receiver_.receive(std::span<const std::uint8_t>(message->data(), message->size()), SteadyNs(), std::nullopt,
                            nullptr);
}

void RtMidiInput::closeSource() {
#ifdef TAMBREL_HAVE_JACK
    if (jackOpen_ && jack_) jack_->closeInput();
#endif
    jackOpen_ = false;
    if (!in_) return;
    try {
        // The library's input thread ends here: nothing more reaches the receiver.
        in_->closePort();
    } catch (const std::exception&) {
    }
    in_.reset();
}

bool RtMidiInput::sourceAlive() const {
#ifdef TAMBREL_HAVE_JACK
    if (jackOpen_ && jack_) return jack_->inputAlive();
#endif
    return true;
}

} // namespace tambrel
