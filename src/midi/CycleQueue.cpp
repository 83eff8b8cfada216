/*
 * Takes messages into two lines, those sent at once and a ring of timed ones, numbered by one
 * shared counter so that writeCycle can merge them. A message sent at once first settles the timed
 * Note Offs it overtakes, which stay in the ring but marked. Room is checked before anything
 * changes, so a refused message leaves both lines and the counter as they were.
 */
#include "midi/CycleQueue.h"

namespace tambrel {

CycleQueue::CycleQueue(std::size_t timed, std::size_t atOnce) : timed_(timed) { atOnce_.reserve(atOnce); }

namespace {

// The first byte lands lowest: 80 3C 40 becomes 0x403C80.
std::uint32_t Packed(const QueuedMessage& message) {
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < message.length && i < message.bytes.size(); ++i)
        packed |= static_cast<std::uint32_t>(message.bytes[i]) << (8 * i);
    return packed;
}

} // namespace

bool CycleQueue::settleFor(const QueuedMessage& message) {
    // Walks the timed line once to count the room it needs, and once more to settle.
    const auto walk = [&](bool settle) {
        std::size_t moves = 0;
        // Made afresh for each walk, so that the settling walk decides just as the counting walk
        // did.
        NoteOffSettler settler(Packed(message));
        for (std::size_t i = 0; settler.settles() && i < timedCount_; ++i) {
            Entry& entry = timed_[(timedFirst_ + i) % timed_.size()];
            if (entry.settled != Settled::No) continue;
            const Settling settling = settler.next(Packed(entry.message));
            if (settling == Settling::GoesNow) ++moves;
            if (!settle || settling == Settling::Waits) continue;
            entry.settled = settling == Settling::GoesNow ? Settled::Moved : Settled::Dropped;
            if (settling == Settling::GoesNow) {
                QueuedMessage now = entry.message;
                now.dueNs = kDueAtOnce;
                now.grid = {};
                atOnce_.push_back({next_++, now});
            }
        }
        return moves;
    };
    // Staying within the capacity keeps push_back from allocating. With room for 8, 6 waiting and
    // 2 to move, 9 are needed and the message is refused.
    if (atOnce_.size() + walk(false) + 1 > atOnce_.capacity()) return false;
    walk(true);
    return true;
}

bool CycleQueue::take(const QueuedMessage& message) {
    if (message.dueNs == kDueAtOnce) {
        if (!settleFor(message)) return false;
        // Read after settling, so the moved Note Offs carry lower numbers and go out before this
        // message.
        atOnce_.push_back({next_, message});
    } else {
        if (timedCount_ == timed_.size()) return false;
        timed_[(timedFirst_ + timedCount_) % timed_.size()] = {next_, message};
        ++timedCount_;
    }
    ++next_;
    return true;
}

void CycleQueue::clear() {
    atOnce_.clear();
    timedFirst_ = 0;
    timedCount_ = 0;
}

} // namespace tambrel
