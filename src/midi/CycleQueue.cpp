/*
 * Stores messages at once or timed, numbering only those accepted. In a timed ring of 4 places
 * with first 3 and count 2, the next entry goes to place (3 + 2) % 4 = 1.
 */
#include "midi/CycleQueue.h"

namespace tambrel {

CycleQueue::CycleQueue(std::size_t capacity) : timed_(capacity) { atOnce_.reserve(capacity); }

bool CycleQueue::take(const QueuedMessage& message) {
    const Entry entry{next_, message};
    if (message.dueNs == kDueAtOnce) {
        if (atOnce_.size() == atOnce_.capacity()) return false;
        atOnce_.push_back(entry);
    } else {
        if (timedCount_ == timed_.size()) return false;
        timed_[(timedFirst_ + timedCount_) % timed_.size()] = entry;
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
