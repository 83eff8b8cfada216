/*
 * Tracks by channel and note what sounds at the synthesizer and which Note Offs failed to reach
 * it, and builds those Note Offs again on request.
 */
#include "midi/OwedNoteOffs.h"

#include "midi/Midi.h"
#include "midi/NoteSettling.h"

namespace tambrel {

void OwedNoteOffs::sent(std::uint32_t message, bool delivered) {
    // For a message that is no note change, channel and note stay 0, but then no branch below
    // runs.
    const NoteChange change = NoteChangeOf(message);
    const auto channel = static_cast<std::size_t>(change.channel);
    const auto note = static_cast<std::size_t>(change.note);
    const bool noteOn = change.kind == NoteChange::Kind::Begins;
    const bool noteOff = change.kind == NoteChange::Kind::Ends;
    if (noteOn && delivered) {
        sounding_[channel].set(note);
        owed_[channel].reset(note); // the Note Off of this new note settles both
    } else if (noteOff && delivered) {
        sounding_[channel].reset(note);
        owed_[channel].reset(note);
    } else if (noteOff && sounding_[channel].test(note)) {
        // The note moves from sounding to owed, so a repeated undelivered Note Off changes nothing
        // more.
        sounding_[channel].reset(note);
        owed_[channel].set(note);
    }
}

// Reading clears nothing: a debt ends when sent() is told that a Note On or Note Off of that note
// was delivered.
std::vector<std::uint32_t> OwedNoteOffs::messages() const {
    std::vector<std::uint32_t> offs;
    for (std::size_t channel = 0; channel < kChannels; ++channel)
        for (std::size_t note = 0; note < kNotes; ++note)
            if (owed_[channel].test(note))
                offs.push_back(static_cast<std::uint32_t>(kNoteOff) + static_cast<std::uint32_t>(channel) +
                               256u * static_cast<std::uint32_t>(note) +
                               65536u * static_cast<std::uint32_t>(kVelocity));
    return offs;
}

} // namespace tambrel
