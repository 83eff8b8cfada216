#include "performance/SoundingNotes.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/NoteSettling.h"
#include "midi/Panic.h"

namespace tambrel {

void SoundingNotes::sent(const ShortMessage& m, MidiClock::time_point due) {
    if (due == MidiClock::time_point{}) {
        // On the wire the waiting Note Offs that this message overtakes were settled first.
        if (settleFor(m) && ChangeWaits) ChangeWaits();
        show(m);
        return;
    }
    const bool begins = m.status == kNoteOn && m.byte2 > 0;
    if (begins) {
        showDue(due);
        show(m);
    } else {
        waiting_.push_back({m, due});
    }
    // The next change that waits may be another now.
    if (ChangeWaits) ChangeWaits();
}

void SoundingNotes::showDue(MidiClock::time_point now) {
    while (!waiting_.empty() && waiting_.front().due <= now) {
        const ShortMessage m = waiting_.front().message;
        waiting_.pop_front();
        show(m);
    }
}

namespace {

// The panel's messages are checked before they go out: each packs.
std::uint32_t Packed(const ShortMessage& m) { return PackShortMessage(m.status, m.byte1, m.byte2).value_or(0); }

} // namespace

bool SoundingNotes::settleFor(const ShortMessage& m) {
    return SettleLine(
        waiting_, Packed(m), [](const Waiting& w) { return Packed(w.message); },
        [this](const Waiting& w) { show(w.message); });
}

std::optional<MidiClock::time_point> SoundingNotes::nextChange() const {
    if (waiting_.empty()) return std::nullopt;
    return waiting_.front().due;
}

void SoundingNotes::show(const ShortMessage& m) {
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
