#pragma once

// What the RtMidi parts share: the MIDI systems in the order the panel tries them.

#include <rtmidi/RtMidi.h>

#include <optional>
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

// Where a port stands in the list of `midi` now: it may have moved since it was listed, and its
// name decides. Empty when it is gone. RtMidi may throw.
std::optional<unsigned> PortIndexNow(RtMidi& midi, const PortRef& port);

} // namespace tambrel::rtmidi
