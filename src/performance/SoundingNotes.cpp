#include "performance/SoundingNotes.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/Panic.h"

namespace tambrel {

void SoundingNotes::sent(const ShortMessage& m) {
    // Only the panel's own channel: every message of the panel is on channel 1.
    if (m.status == kNoteOn) set(m.byte1, m.byte2 > 0); // velocity 0 ends the note, as a Note Off does
    if (m.status == kNoteOff) set(m.byte1, false);
    if (m.status == kControlChange && m.byte1 == kAllNotesOff)
        for (int note = 0; note < kNotes; ++note)
            set(note, false);
}

void SoundingNotes::set(int note, bool on) {
    if (note < 0 || note >= kNotes || sounding(note) == on) return;
    notes_.set(static_cast<std::size_t>(note), on);
    if (on)
        began_.push_back(note);
    else
        began_.erase(std::ranges::find(began_, note));
    if (Changed) Changed(note);
}

} // namespace tambrel
