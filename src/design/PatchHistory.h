#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "design/PatchSnapshot.h"

namespace tambrel {

// Which memory the panel came from, before and after a step that changed it (a Recall).
struct OriginChange {
    int before = 0;
    int after = 0;
};

// One undo step: what one hand did in one go, named for the menu ("Attack", "Randomize").
struct PatchStep {
    std::string label;
    PatchSnapshot before;
    PatchSnapshot after;
    std::optional<OriginChange> origin;
};

// The steps that undo and redo walk through. A patch is 48 numbers, so thousands of steps cost
// less than a megabyte; beyond kCapacity the oldest go.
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
