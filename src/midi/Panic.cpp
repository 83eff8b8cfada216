/*
 * Releases notes singly first, which also silences synthesizers that ignore All Notes Off.
 */
#include "midi/Panic.h"

namespace tambrel {

void Panic(Midi& midi) {
    for (int note = 0; note <= 127; ++note)
        midi.MidiSend(kNoteOff, note, kVelocity);
    midi.MidiSend(kControlChange, kAllNotesOff, 0);
}

} // namespace tambrel
