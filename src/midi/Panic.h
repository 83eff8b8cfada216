#pragma once

#include "midi/Midi.h"

namespace tambrel {

inline constexpr int kAllNotesOff = 123;

// Stops every sounding note, whoever left it on: a Note Off for each of the 128 notes on channel 1,
// lowest first, then All Notes Off. 129 messages through MidiSend.
void Panic(Midi& midi);

} // namespace tambrel
