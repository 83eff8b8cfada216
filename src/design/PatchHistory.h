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

// One undo step as the history gives it out: what one hand did in one go, only what changed.
struct PatchStep {
    StepName name;
    std::optional<OriginChange> origin;
    FieldChanges fields;
    const StepExtras* extras = nullptr; // the history's own, while it keeps the step
};

// The steps that undo and redo walk through; beyond kCapacity the oldest go. Thousands of steps
// cost little: each is packed into a few bytes (a click on a "Global" box and its three copies in
// 11, a drag of a "Global" slider in 15), its extras elsewhere.
class PatchHistory {
public:
    static constexpr std::size_t kCapacity = 5000;

    PatchHistory() = default;
    PatchHistory(const PatchHistory&) = delete;
    PatchHistory& operator=(const PatchHistory&) = delete;
    ~PatchHistory() { clear(); }

    // A new step after the ones done so far; the steps that were undone are gone.
    void push(StepName name, std::optional<OriginChange> origin, const FieldChanges& fields,
              std::unique_ptr<StepExtras> extras = nullptr);
    // Whether the last step done is the newest (nothing undone since), for a gesture that goes on.
    bool topOpen() const { return done_ == count_ && done_ > 0; }
    // The open newest step's fields, as the gesture that goes on has changed them so far.
    void changeTop(const FieldChanges& fields);
    // Takes back the open newest step (a gesture that ended where it began).
    void dropTop();

    // The step that undo takes back, or redo does again; none when there is none.
    std::optional<PatchStep> undoStep() const;
    std::optional<PatchStep> redoStep() const;
    // Moves over the step that undoStep or redoStep named.
    void stepBack();
    void stepForward();
    // Leaves out the step that undoStep or redoStep named (one that can no longer be taken).
    void dropUndoStep();
    void dropRedoStep();

    void clear();
    std::size_t size() const { return count_; }

private:
    struct Record;
    Record read(std::size_t at) const;
    // Where the record that ends at `end` begins.
    std::size_t startBefore(std::size_t end) const;
    void append(const StepName& name, const std::optional<OriginChange>& origin, const FieldChanges& fields,
                StepExtras* extras);
    // Leaves out the records in bytes [from, to), with their extras.
    void erase(std::size_t from, std::size_t to);

    std::deque<std::uint8_t> bytes_; // the steps' records, oldest first
    std::size_t count_ = 0;
    std::size_t done_ = 0;    // the first done_ steps are done, the rest undone
    std::size_t doneEnd_ = 0; // where the done steps' records end in bytes_
};

} // namespace tambrel
