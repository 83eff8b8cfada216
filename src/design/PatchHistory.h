#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/FieldChanges.h"
#include "design/PatchSnapshot.h"
#include "design/Session.h"
#include "design/StepName.h"
#include "library/MemoryChange.h"

namespace tambrel {

// Which memory the panel came from, before and after a step that changed it (a Recall, a Store).
struct OriginChange {
    std::int8_t before = 0;
    std::int8_t after = 0;
};

// The fields in which two patches differ (the reserved words do not count).
FieldChanges ChangedFields(const PatchSnapshot& before, const PatchSnapshot& after);
// `patch` with the changed fields as they were at one end of the step.
PatchSnapshot WithFields(PatchSnapshot patch, const FieldChanges& fields, StepWay way);

// What the few steps that reach beyond the patch also change.
struct StepExtras {
    // The memories a Store, an import into a memory or a move of the library changed, and the
    // bank file they are in.
    std::vector<MemoryChange> memories;
    std::string bank;
    // The name that an imported patch gives the memory of the next Store, before and after.
    std::optional<std::pair<std::string, std::string>> importedName;
    // The sequencer's steps and speed, before and after (a step back to the last session).
    std::optional<std::pair<Performance, Performance>> performance;
};

// One undo step: what one hand did in one go. It keeps only what changed, so thousands of steps
// cost little.
struct PatchStep {
    StepName name;
    std::optional<OriginChange> origin;
    FieldChanges fields;
    std::unique_ptr<StepExtras> extras;
};
// The name, the origin and the changes of a step pack into 32 bytes ahead of its extras.
static_assert(sizeof(PatchStep) <= 40);

// The steps that undo and redo walk through; beyond kCapacity the oldest go.
class PatchHistory {
public:
    static constexpr std::size_t kCapacity = 5000;

    // A new step after the ones done so far; the steps that were undone are gone.
    void push(PatchStep step);
    // The last step done, while it is the newest (nothing undone since), for a gesture that goes on.
    PatchStep* openTop() { return done_ == steps_.size() && done_ > 0 ? &steps_.back() : nullptr; }
    // Takes back the newest step (a gesture that ended where it began).
    void dropTop();

    // The step that undo takes back, or redo does again; null when there is none.
    const PatchStep* undoStep() const { return done_ > 0 ? &steps_[done_ - 1] : nullptr; }
    const PatchStep* redoStep() const { return done_ < steps_.size() ? &steps_[done_] : nullptr; }
    // Moves over the step that undoStep or redoStep named.
    void stepBack() { --done_; }
    void stepForward() { ++done_; }
    // Leaves out the step that undoStep or redoStep named (one that can no longer be taken).
    void dropUndoStep();
    void dropRedoStep();

    void clear() {
        steps_.clear();
        done_ = 0;
    }
    std::size_t size() const { return steps_.size(); }

private:
    std::deque<PatchStep> steps_;
    std::size_t done_ = 0; // steps_[0, done_) are done, the rest undone
};

} // namespace tambrel
