#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/Caption.h"
#include "design/Locks.h"
#include "design/PatchHistory.h"
#include "library/PatchLibrary.h"
#include "memory/MemoryHandlers.h"
#include "midi/Midi.h"
#include "panel/Panel.h"
#include "performance/Sequencer.h"
#include "platform/Platform.h"
#include "sound/SoundHandlers.h"

namespace tambrel {

// How the user touched a control of the patch, which decides what one undo step holds.
enum class Touch {
    Held,  // a mouse button on a slider, from its press to its release (a drag, a track click)
    Keys,  // arrows, Page, Home, End or wheel notches: a run on one control, less than a second apart
    Text,  // an edit of the Note Offset text, from the first change until the focus leaves or Enter
    Click, // a click or the space bar on a check box
    // a controller of the MIDI input learned for the control: a run of moves, less than a second apart
    Controller,
};

// Sound design on the patch as a whole: undo and redo per gesture, which memory the panel came
// from and whether it changed, comparing with the stored patch, sending the whole patch,
// mutating, and the locks that "Randomize" and "Mutate" respect. Every change of the panel it
// makes, it makes as a Recall does, so the synthesizer holds what the panel shows.
// It takes over the Recall, Store and "Randomize" buttons' handlers, wrapping the ones bound
// before it, so it is made after them; it holds on to them, so it neither copies nor moves.
class SoundDesign {
public:
    static constexpr std::chrono::milliseconds kKeyRunGap{1000};

    SoundDesign(Panel& panel, Midi& midi, Platform& platform, MemoryHandlers& memory, PatchLibrary& library,
                SoundHandlers& sound, Sequencer& sequencer, RandomSource& mutation);
    SoundDesign(const SoundDesign&) = delete;
    SoundDesign& operator=(const SoundDesign&) = delete;

    // After the load: the panel came from memory 0, and there is nothing to undo.
    void Started();

    // The session as it stands: the panel as edited (not the memory a comparison shows), the
    // memory it came from, the sequencer's steps and speed.
    Session CurrentSession() const;
    // Right after the start: keeps the last run's session, and makes the first undo step
    // "start-up: back to the last session", which sets the panel to it as a Recall does, with its
    // steps and speed. No step when the start gave the same.
    void OfferLastSession(const Session& last);
    bool HasLastSession() const { return lastSession_.has_value(); }
    // The same later, as one undo step of its own.
    void BackToLastSession();

    // The user is about to touch `control` (before the toolkit acts): a touch that goes on the
    // last gesture (the same held button or text edit, a key run) joins its step.
    void Touching(const std::string& control, Touch touch);
    // The toolkit has acted on the touch: what it changed joins the gesture's step.
    void Touched();
    // A held button is released, or the text edit is over (focus left, Enter).
    void TouchEnded();

    void Undo();
    void Redo();
    // What undo and redo would take back or do again ("Attack", "Randomize"); none when nothing.
    std::optional<std::string> UndoLabel() const;
    std::optional<std::string> RedoLabel() const;

    // Sets the panel to the memory it came from as stored, or back to the edited panel.
    void Compare();
    bool Comparing() const { return comparing_; }

    // Sends the whole patch once, for a synthesizer that missed it. Not an undo step.
    void SendWholePatch();
    // Changes the current sound a little (see MutatedPatch), then sends the whole patch.
    void Mutate();
    // Sets the panel from a patch that came from a file, as a Recall does, in one step. The
    // panel still comes from the same memory, marked changed where the patch differs from it;
    // the patch's name (when it has one) goes into the memory of the next Store.
    void Import(const PatchRecord& patch, const std::string& name = {});

    // The library's moves, each one undo step, saved at once. A memory that another panel stored
    // into or named meanwhile is left alone, and the user is told.
    // Names memory `index` (the empty name takes its name away); says why `name` cannot be one.
    std::optional<std::string> NameMemory(int index, const std::string& name);
    // Swaps two memories, record and name; the panel's memory goes with its patch.
    void SwapMemories(int a, int b);
    // Copies a memory, record and name, over another.
    void CopyMemory(int from, int to);
    // Puts a patch from a file into memory `index`, with its name when it has one.
    void ImportIntoMemory(int index, const PatchRecord& patch, const std::string& name);
    double MutationAmount() const { return mutationAmount_; }
    void SetMutationAmount(double amount) { mutationAmount_ = amount; }

    const Locks& locks() const { return locks_; }
    void SetLocked(std::string_view group, bool locked) { locks_.setLocked(group, locked); }

    // Which memory the panel came from, and whether its 48 values differ from that memory as it
    // is stored now, by this panel or another one on the same bank. A comparison, not a flag:
    // moving a control back clears it.
    int Origin() const { return origin_; }
    bool Changed() const;
    PanelOrigin CaptionState() const;

    // Runs after each change of what the caption or the undo steps show.
    std::function<void()> OnChange;
    // The same for other views (the memories, the session), for as long as the connection lives.
    [[nodiscard]] ViewConnection Watch(Handler watcher);

private:
    struct Gesture {
        std::string control;
        Touch touch;
        std::chrono::steady_clock::time_point last;
        bool open = true;
        bool stepped = false; // its step is the newest in the history
        PatchSnapshot start;  // the panel when its step began
    };

    // Takes what changed since the panel was last known into the gesture's step.
    void absorb();
    // The same, when the gesture's own control changed: what the toolkit did for the gesture.
    void absorbOwn();
    // Before a step begins: what changed since the panel was last known goes into the gesture
    // still under way, or else, taken outside any gesture (assistive technology setting a value, a
    // drag that went on after its step was undone), becomes a step of its own.
    void settle();
    // Whether the gesture is still under way on its control, which changed since the panel was
    // last known: a held button or a text edit not yet ended, a key run within its second.
    bool underWay(const PatchSnapshot& now) const;
    // The first control of a change the panel took outside any gesture; none when there is none.
    std::optional<std::string_view> outsideChange(const PatchSnapshot& now) const;
    // A step for what an operation did, from the panel as it was last known to the panel now.
    void commit(StepName name, std::optional<OriginChange> origin = std::nullopt,
                std::unique_ptr<StepExtras> extras = nullptr);
    void setPanel(const PatchRecord& patch);
    // Sets the panel to `patch` as a Recall does, as one step of its own.
    void stepTo(const PatchRecord& patch, StepName name, std::unique_ptr<StepExtras> extras = nullptr);
    // Takes a step of the history one way; false when another panel's store or name stands in
    // its way (the user is told).
    bool take(const PatchStep& step, StepWay way);
    // Changes memories as one step of the library; the panel's memory moves as `origin` says.
    void changeMemories(StepName name, std::vector<MemoryChange> changes, int origin);
    // After a Store: the step that puts the memory back.
    void stored(int index, const PatchRecord& previous);
    Performance performance() const;
    void setPerformance(const Performance& performance);
    // Runs `set` with the locked groups kept out of the "Global" group's linking.
    void keepingLocked(const std::function<void()>& set);
    // Anything but Compare itself that changes the panel ends a comparison; the edited panel is
    // then one undo away.
    void leaveComparison() { comparing_ = false; }
    void Recall(int index, const IndexHandler& recall);
    void Store(int index, const IndexHandler& store);
    void Randomize(const Handler& randomize);
    void changed() const;

    Panel& panel_;
    Midi& midi_;
    Platform& platform_;
    MemoryHandlers& memory_;
    PatchLibrary& library_;
    SoundHandlers& sound_;
    Sequencer& sequencer_;
    RandomSource& mutation_;
    Locks locks_;
    double mutationAmount_;
    PatchHistory history_;
    PatchSnapshot known_; // the panel after the last step done or undone
    std::optional<Gesture> gesture_;
    bool comparing_ = false;
    PatchSnapshot edited_;   // while comparing
    PatchSnapshot compared_; // the stored patch as the comparison set it
    int origin_ = 0;
    // The name for the memory of the next Store, from the patch imported last.
    std::string importedName_;
    std::optional<Session> lastSession_;
    mutable std::vector<std::weak_ptr<const Handler>> watchers_;
};

} // namespace tambrel
