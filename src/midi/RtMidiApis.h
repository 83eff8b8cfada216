#pragma once

// What the RtMidi parts share: the MIDI systems in the order the panel tries them.

#include <rtmidi/RtMidi.h>

#include <string>
#include <vector>

#include "midi/PortSystem.h"

namespace tambrel::rtmidi {

// The platform's usual MIDI system first (ALSA sequencer on Linux, CoreMIDI, Windows MIDI), JACK
// next.
std::vector<RtMidi::Api> ApisToTry();

MidiSystemKind KindOf(RtMidi::Api api);

// False where the system cannot be reached at all (the ALSA sequencer without its device): trying
// would only make RtMidi and the system's library print, every time.
bool MayBeReachable(RtMidi::Api api);

// RtMidi reports warnings through this callback instead of printing them; the panel reports
// nothing for the port, so they are dropped.
void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*);

} // namespace tambrel::rtmidi
