#include "midi/RtMidiApis.h"

#include <unistd.h>

namespace tambrel::rtmidi {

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

MidiSystemKind KindOf(RtMidi::Api api) {
    switch (api) {
    case RtMidi::LINUX_ALSA:
        return MidiSystemKind::AlsaSequencer;
    case RtMidi::UNIX_JACK:
        return MidiSystemKind::Jack;
    case RtMidi::WINDOWS_MM:
        return MidiSystemKind::WindowsMultimedia;
    case RtMidi::MACOSX_CORE:
        return MidiSystemKind::CoreMidi;
    default:
        return MidiSystemKind::Other;
    }
}

void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

std::optional<unsigned> PortIndexNow(RtMidi& midi, const PortRef& port) {
    const unsigned count = midi.getPortCount();
    // The listed position is tried first, so of two ports with the same name the one that was
    // picked wins while it stays in place.
    if (port.index < count && midi.getPortName(static_cast<unsigned>(port.index)) == port.name)
        return static_cast<unsigned>(port.index);
    for (unsigned i = 0; i < count; ++i)
        if (midi.getPortName(i) == port.name) return i;
    return std::nullopt;
}

bool MayBeReachable(RtMidi::Api api) {
    // Asked of the system directly: the panel runs nothing else of the file-system library as
    // it starts, and would keep its code in memory for this one question.
    return api != RtMidi::LINUX_ALSA || ::access("/dev/snd/seq", F_OK) == 0;
}

} // namespace tambrel::rtmidi
