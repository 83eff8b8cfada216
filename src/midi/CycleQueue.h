#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/FrameOffset.h"
#include "midi/GridPoint.h"
#include "midi/NoteSettling.h"
#include "midi/QueueRoom.h"
#include "midi/TransportGrid.h"

namespace tambrel {

// One message on its way to the JACK output's process callback.
struct QueuedMessage {
    std::int64_t dueNs = kDueAtOnce;
    std::uint8_t length = 0;
    std::array<std::uint8_t, 3> bytes{};
    // A message on the transport's grid goes where the grid puts it rather than at dueNs.
    GridPoint grid{};
};

// The messages that wait for the process callback, and where each goes in a cycle: a message sent
// at once at the start of the next cycle, before any timed message that still waits for its frame
// (a knob moved while a step's Note Off waits reaches the synthesizer at once); a timed message at
// its own frame (see FrameOffset), never before the timed message handed over before it, so that
// a timed message due in a later cycle holds back the timed ones behind it, and only those. Within
// a frame the messages keep the order they were handed over. A message on the transport's grid
// waits for its frame there (see TransportGrid), and is passed over when the grid drops it. A
// message sent at once settles the timed Note Offs it overtakes, on the grid or not (see
// NoteOffSettler): one that goes at once moves to just before it, one dropped is passed over. Its
// room is fixed when it is made: the callback never allocates.
class CycleQueue {
public:
    // Room for `timed` timed messages and `atOnce` messages sent at once.
    CycleQueue(std::size_t timed, std::size_t atOnce);
    // Room for `capacity` of each.
    explicit CycleQueue(std::size_t capacity) : CycleQueue(capacity, capacity) {}

    // Takes a message handed over; false when there is no room (it then waits where it was, and
    // nothing it would settle has changed).
    bool take(const QueuedMessage& message);
    // Forgets every message (a new connection).
    void clear();
    bool empty() const { return atOnce_.empty() && timedCount_ == 0; }

    // Writes the messages that go out in `cycle` in their order through write(offset, message),
    // which returns false when the port's buffer is full: that message and the ones after it wait
    // for the next cycle, still in order. `cycle` is called once, and only when a timed message
    // waits. `grid` places the messages on the transport's grid (none: there is no transport, and
    // they go by their due times). Returns how many were written or passed over.
    template <typename CycleNow, typename Write>
    std::size_t writeCycle(CycleNow&& cycle, Write&& write, TransportGrid* grid = nullptr);

private:
    // What a message sent at once made of a timed one that waits.
    enum class Settled : std::uint8_t {
        No,
        Moved,   // a copy goes with the messages sent at once; this one is passed over
        Dropped, // passed over, and counts as written
    };
    struct Entry {
        std::uint64_t order; // when it was handed over, to keep the order within a frame
        QueuedMessage message;
        Settled settled = Settled::No;
    };
    // Settles the timed messages that `message`, sent at once, overtakes; false (and nothing
    // changed) when the messages sent at once have no room for it and what it moves.
    bool settleFor(const QueuedMessage& message);

    std::vector<Entry> atOnce_; // in the order handed over; never grows past its room
    QueueRoom<Entry> timed_;    // a ring of timedCount_ entries from timedFirst_
    std::size_t timedFirst_ = 0;
    std::size_t timedCount_ = 0;
    std::uint64_t next_ = 0;

    void popTimed() {
        timedFirst_ = (timedFirst_ + 1) % timed_.size();
        --timedCount_;
    }
};

template <typename CycleNow, typename Write>
std::size_t CycleQueue::writeCycle(CycleNow&& cycleNow, Write&& write, TransportGrid* grid) {
    JackCycle cycle{};
    if (timedCount_ > 0) cycle = cycleNow();
    std::size_t written = 0, atOnce = 0;
    std::uint32_t position = 0; // the frame of the message written last
    // The two lines merge by frame, and within a frame by the order handed over: the messages sent
    // at once go at the frame reached, before every timed message of a later frame.
    for (;;) {
        const Entry* timed = nullptr;
        std::uint32_t timedOffset = 0;
        if (timedCount_ > 0) {
            const Entry& first = timed_[timedFirst_];
            if (first.settled != Settled::No) {
                // The grid takes note that the note it placed has ended.
                if (grid && first.message.grid.kind != GridPoint::Kind::None)
                    grid->written(first.message.grid, position);
                if (first.settled == Settled::Dropped) ++written;
                popTimed();
                continue;
            }
            if (first.message.grid.kind != GridPoint::Kind::None && grid) {
                const auto placement = grid->place(first.message.grid, position);
                if (placement.kind == TransportGrid::Placement::Kind::Drop) {
                    popTimed();
                    ++written;
                    continue;
                }
                if (placement.kind == TransportGrid::Placement::Kind::At) {
                    timed = &first;
                    timedOffset = placement.offset;
                }
            } else if (const auto offset = FrameOffset(first.message.dueNs, cycle, position)) {
                timed = &first;
                timedOffset = *offset;
            }
        }
        const Entry* now = atOnce < atOnce_.size() ? &atOnce_[atOnce] : nullptr;
        if (!timed && !now) break;
        if (now && (!timed || timedOffset > position || now->order < timed->order)) {
            if (!write(position, now->message)) break;
            ++atOnce;
        } else {
            if (!write(timedOffset, timed->message)) break;
            position = timedOffset;
            if (grid) grid->written(timed->message.grid, timedOffset);
            popTimed();
        }
        ++written;
    }
    atOnce_.erase(atOnce_.begin(), atOnce_.begin() + static_cast<std::ptrdiff_t>(atOnce));
    return written;
}

} // namespace tambrel
