/*
 * Finds the fields in which two patches differ, lays such fields over a patch, and keeps the undo
 * list as one deque with a count of the steps done.
 */
#include "design/PatchHistory.h"

#include <array>

namespace tambrel {

FieldChanges ChangedFields(const PatchSnapshot& before, const PatchSnapshot& after) {
    std::array<FieldChange, kPatchFieldCount> fields{};
    std::size_t n = 0;
    // A field at offset 10 is kept as word 5, the index that WithFields() writes to.
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved && before[f] != after[f])
            fields[n++] = {static_cast<std::uint8_t>(f.offset / 2), before[f], after[f]};
    return FieldChanges(std::span(fields).first(n));
}

PatchSnapshot WithFields(PatchSnapshot patch, const FieldChanges& fields, StepWay way) {
    for (const auto& f : fields)
        patch.words[f.word] = way == StepWay::Back ? f.before : f.after;
    return patch;
}

void PatchHistory::push(PatchStep step) {
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    // The push that makes 5001 steps drops the oldest, so the count is taken afterwards.
    if (steps_.size() > kCapacity) steps_.pop_front();
    done_ = steps_.size();
}

void PatchHistory::dropTop() {
    if (!openTop()) return;
    steps_.pop_back();
    done_ = steps_.size();
}

void PatchHistory::dropUndoStep() {
    // Steps already undone stay and move down one place, hence the lower count.
    if (done_ == 0) return;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_ - 1));
    --done_;
}

void PatchHistory::dropRedoStep() {
    if (done_ < steps_.size()) steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_));
}

} // namespace tambrel
