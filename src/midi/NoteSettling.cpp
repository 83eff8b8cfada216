/*
 * Reads packed messages as note changes and weighs each waiting message against the one sent at
 * once, which the settler holds.
 */
#include "midi/NoteSettling.h"

#include "midi/Midi.h"

namespace tambrel {

NoteChange NoteChangeOf(std::uint32_t message) {
    const unsigned status = message & 0xF0u;
    const bool noteOn = status == static_cast<unsigned>(kNoteOn);
    const bool noteOff = status == static_cast<unsigned>(kNoteOff);
    if (!noteOn && !noteOff) return {};
    // 0x00403C91 begins note 60 on channel 1 with velocity 64; 0x00003C91 ends it.
    const bool begins = noteOn && ((message >> 16) & 0x7Fu) > 0;
    return {begins ? NoteChange::Kind::Begins : NoteChange::Kind::Ends, static_cast<std::uint8_t>(message & 0x0Fu),
            static_cast<std::uint8_t>((message >> 8) & 0x7Fu)};
}

Settling NoteOffSettler::next(std::uint32_t waiting) {
    if (!settles()) return Settling::Waits;
    const NoteChange change = NoteChangeOf(waiting);
    if (change.kind == NoteChange::Kind::None || change.channel != atOnce_.channel || change.note != atOnce_.note)
        return Settling::Waits;
    if (change.kind == NoteChange::Kind::Begins) {
        done_ = true;
        return Settling::Waits;
    }
    if (atOnce_.kind == NoteChange::Kind::Begins && !wentNow_) {
        wentNow_ = true;
        return Settling::GoesNow;
    }
    // Reached by every matching Note Off after a Note Off sent at once, but only from the second
    // one on after a Note On.
    return Settling::Dropped;
}

} // namespace tambrel
