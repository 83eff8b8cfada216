#pragma once

#include <cstdint>

namespace tambrel {

// What a packed short message does to a note: begins it (a Note On with a velocity), ends it (a
// Note Off, or a Note On with velocity 0, as the synthesizer reads it), or neither.
struct NoteChange {
    enum class Kind : std::uint8_t { None, Begins, Ends };
    Kind kind = Kind::None;
    std::uint8_t channel = 0; // 0..15
    std::uint8_t note = 0;
};
NoteChange NoteChangeOf(std::uint32_t message);

// What becomes of a timed message that waits for its moment when a message is sent at once.
enum class Settling : std::uint8_t {
    Waits,   // keeps its time and its place in line
    GoesNow, // goes out at once, right before the message sent at once, and waits no more
    Dropped, // never goes out: the message sent at once does what it would have done
};

// Settles the timed Note Offs that wait when a Note On or a Note Off of their note and channel is
// sent at once: a step's Note Off that waits for the end of its hold must never end a note begun
// after it was planned. Before a Note On sent at once, the Note Off waiting for that note goes out
// right before it (the old note ends as the new one begins, as a monophonic voice does anyway);
// before a Note Off sent at once, it is dropped, as it would only repeat it. A timed Note On of the
// same note ends the settling: the Note Offs behind it end that later note. Every other message
// waits as it did. Asked for each waiting message in line, oldest first; allocation-free, for the
// output's realtime callback too.
class NoteOffSettler {
public:
    explicit NoteOffSettler(std::uint32_t sentAtOnce) : atOnce_(NoteChangeOf(sentAtOnce)) {}

    // False when the message sent at once neither begins nor ends a note: everything waits.
    bool settles() const { return atOnce_.kind != NoteChange::Kind::None && !done_; }
    // What becomes of the next waiting message in line.
    Settling next(std::uint32_t waiting);

private:
    NoteChange atOnce_;
    bool done_ = false;
    bool wentNow_ = false; // one Note Off went out already: another would only repeat it
};

// Settles the waiting messages of `line` (a sequence of them, oldest first) for `sentAtOnce`: each
// that goes now is handed to goNow in its turn, and it and the dropped ones leave the line.
// messageOf gives a waiting message packed. True when any left the line.
template <typename Line, typename MessageOf, typename GoNow>
bool SettleLine(Line& line, std::uint32_t sentAtOnce, MessageOf&& messageOf, GoNow&& goNow) {
    NoteOffSettler settler(sentAtOnce);
    bool settled = false;
    for (auto it = line.begin(); settler.settles() && it != line.end();) {
        const Settling settling = settler.next(messageOf(*it));
        if (settling == Settling::Waits) {
            ++it;
            continue;
        }
        if (settling == Settling::GoesNow) goNow(*it);
        it = line.erase(it);
        settled = true;
    }
    return settled;
}

} // namespace tambrel
