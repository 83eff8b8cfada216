#pragma once

#include <bitset>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "midi/MidiPort.h"

namespace tambrel {

// The notes of the panel's that are sounding now, from what it sent on channel 1: a note sounds from
// its Note On to the Note Off with the same number, whoever sent them (a key, the computer
// keyboard, a sequencer step); All Notes Off, the end of Panic, ends every one.
// A timed message shows when it is due on the wire rather than when it was handed over: a timed
// Note Off waits for its moment (showDue), and a timed Note On, handed over just ahead of its
// step, shows at once, after every change due by its moment, so that the keys of a step change
// together with one repaint. A message sent at once settles the timed Note Offs that wait for its
// note as the output does (see NoteOffSettler): a note the user plays while a step's Note Off
// waits sounds until its own Note Off.
class SoundingNotes {
public:
    static constexpr int kNotes = 128;

    // Every message that went out, due on the wire at `due` (the clock's zero: at once).
    void sent(const ShortMessage& message, MidiClock::time_point due = {});
    // Shows the timed changes due by `now`.
    void showDue(MidiClock::time_point now);
    // When the next timed change that waits is due.
    std::optional<MidiClock::time_point> nextChange() const;

    bool sounding(int note) const { return note >= 0 && note < kNotes && notes_.test(static_cast<std::size_t>(note)); }
    bool any() const { return notes_.any(); }
    // The sounding notes' numbers, each once, in the order they began: a note's Note On while it
    // sounds already leaves it where it was.
    const std::vector<int>& inOrderOfBeginning() const { return began_; }

    // Runs with the number of each note that began or ended.
    std::function<void(int note)> Changed;
    // Runs after every timed message, for a clock that calls showDue at nextChange() and at no
    // other time (a change shown early with a step's Note On needs no wake of its own).
    std::function<void()> ChangeWaits;

private:
    struct Waiting {
        ShortMessage message;
        MidiClock::time_point due;
    };
    void show(const ShortMessage& message);
    // Settles the waiting Note Offs that `message`, sent at once, overtakes; true when any was.
    bool settleFor(const ShortMessage& message);
    void set(int note, bool on);

    std::bitset<kNotes> notes_;
    std::deque<Waiting> waiting_; // in the order sent, which is the order of their due times
    std::vector<int> began_;
};

} // namespace tambrel
