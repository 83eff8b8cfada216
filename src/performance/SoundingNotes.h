#pragma once

#include <bitset>
#include <functional>
#include <vector>

#include "midi/MidiPort.h"

namespace tambrel {

// The notes of the panel's that are sounding now, from what it sent on channel 1: a note sounds from
// its Note On to the Note Off with the same number, whoever sent them (a key, the computer
// keyboard, a sequencer step); All Notes Off, the end of Panic, ends every one.
class SoundingNotes {
public:
    static constexpr int kNotes = 128;

    // Every message that went out.
    void sent(const ShortMessage& message);
    bool sounding(int note) const { return note >= 0 && note < kNotes && notes_.test(static_cast<std::size_t>(note)); }
    bool any() const { return notes_.any(); }
    // The sounding notes' numbers, each once, in the order they began: a note's Note On while it
    // sounds already leaves it where it was.
    const std::vector<int>& inOrderOfBeginning() const { return began_; }

    // Runs with the number of each note that began or ended.
    std::function<void(int note)> Changed;

private:
    void set(int note, bool on);

    std::bitset<kNotes> notes_;
    std::vector<int> began_;
};

} // namespace tambrel
