#include "design/PatchHistory.h"

namespace tambrel {

void PatchHistory::push(PatchStep step) {
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    if (steps_.size() > kCapacity) steps_.pop_front();
    done_ = steps_.size();
}

void PatchHistory::dropTop() {
    if (!openTop()) return;
    steps_.pop_back();
    done_ = steps_.size();
}

} // namespace tambrel
