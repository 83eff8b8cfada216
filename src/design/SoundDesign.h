#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "design/Caption.h"
#include "design/Locks.h"
#include "design/PatchHistory.h"
#include "library/PatchLibrary.h"
#include "memory/MemoryHandlers.h"
#include "midi/Midi.h"
#include "panel/Panel.h"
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
                SoundHandlers& sound, RandomSource& mutation);
    SoundDesign(const SoundDesign&) = delete;
    SoundDesign& operator=(const SoundDesign&) = delete;

    // After the load: the panel came from memory 0, and there is nothing to undo.
    void Started();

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
    // panel still comes from the same memory, marked changed where the patch differs from it.
    void Import(const PatchRecord& patch);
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

private:
    struct Gesture {
        std::string control;
        Touch touch;
        std::chrono::steady_clock::time_point last;
        bool open = true;
        bool stepped = false; // its step is the newest in the history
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
    void commit(std::string label, std::optional<OriginChange> origin = std::nullopt);
    void setPanel(const PatchRecord& patch);
    // Sets the panel to `patch` as a Recall does, as one step of its own.
    void stepTo(const PatchRecord& patch, std::string label);
    // Runs `set` with the locked groups kept out of the "Global" group's linking.
    void keepingLocked(const std::function<void()>& set);
    // Anything but Compare itself that changes the panel ends a comparison; the edited panel is
    // then one undo away.
    void leaveComparison() { comparing_ = false; }
    void Recall(int index, const IndexHandler& recall);
    void Store(int index, const IndexHandler& store);
    void Randomize(const Handler& randomize);
    void changed() const {
        if (OnChange) OnChange();
    }

    Panel& panel_;
    Midi& midi_;
    Platform& platform_;
    MemoryHandlers& memory_;
    PatchLibrary& library_;
    SoundHandlers& sound_;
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
};

// How an undo step that a control's gesture made is named: "Attack" in the "Global" group,
// "Oscillator #2 Attack", "Filter Cutoff", "Note Offset".
std::string StepLabelOf(const std::string& control);

} // namespace tambrel
