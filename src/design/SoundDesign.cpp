#include "design/SoundDesign.h"

#include <array>
#include <utility>

#include "design/Mutation.h"
#include "memory/StoreRecall.h"
#include "panel/ControlNames.h"
#include "panel/Layout.h"
#include "sound/WholePatch.h"

namespace tambrel {

std::string StepLabelOf(const std::string& control) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kStages{
        {{"A", "Attack"}, {"D", "Decay"}, {"S", "Sustain"}, {"R", "Release"}}};
    std::string name = ShortNameOf(control);
    for (const auto& [letter, stage] : kStages)
        if (name == letter) name = stage;
    const std::string& group = LayoutOf(OutermostGroupOf(control)).caption;
    return group == "Global" ? name : group + " " + name;
}

SoundDesign::SoundDesign(Panel& panel, Midi& midi, Platform& platform, MemoryHandlers& memory, PatchLibrary& library,
                         SoundHandlers& sound, RandomSource& mutation)
    : panel_(panel), midi_(midi), platform_(platform), memory_(memory), library_(library), sound_(sound),
      mutation_(mutation), mutationAmount_(kDefaultMutationAmount), known_(SnapshotOf(panel)) {
    auto& recall = panel_.buttonArray("kMemLoad");
    recall.Click = [this, inner = recall.Click](int index) { Recall(index, inner); };
    auto& store = panel_.buttonArray("kMemStore");
    store.Click = [this, inner = store.Click](int index) { Store(index, inner); };
    auto& randomize = panel_.button("Command1");
    randomize.Click = [this, inner = randomize.Click] { Randomize(inner); };
    sound.SetRandomPatch = [this](Panel& p, RandomSource& random) {
        if (!locks_.any()) return RandomPatch(p, random); // as it always was, message for message
        const PatchSnapshot patch = RandomPatchKeeping(SnapshotOf(p), random, locks_);
        keepingLocked([&] { SetPanelFrom(p, patch); });
    };
    // A memory named, or another bank: the caption names and compares afresh.
    library_.Changed = [this] { changed(); };
}

void SoundDesign::Started() {
    history_.clear();
    gesture_.reset();
    comparing_ = false;
    origin_ = 0;
    known_ = SnapshotOf(panel_);
    changed();
}

void SoundDesign::Touching(const std::string& control, Touch touch) {
    settle();
    if (comparing_) {
        leaveComparison();
        gesture_.reset();
        changed();
    }
    const auto now = platform_.Now();
    if (gesture_ && gesture_->control == control && gesture_->touch == touch) {
        const bool run = touch == Touch::Keys || touch == Touch::Controller;
        const bool goesOn = run ? now - gesture_->last < kKeyRunGap : touch != Touch::Click && gesture_->open;
        if (goesOn) {
            gesture_->last = now;
            return;
        }
    }
    gesture_ = Gesture{control, touch, now};
}

void SoundDesign::Touched() { absorbOwn(); }

void SoundDesign::TouchEnded() {
    absorbOwn();
    if (gesture_) gesture_->open = false;
}

void SoundDesign::absorbOwn() {
    if (gesture_ && Differs(known_, SnapshotOf(panel_), gesture_->control)) absorb();
}

bool SoundDesign::underWay(const PatchSnapshot& now) const {
    if (!gesture_ || !Differs(known_, now, gesture_->control)) return false;
    switch (gesture_->touch) {
    case Touch::Held:
    case Touch::Text:
        return gesture_->open; // the hand is still on the control
    case Touch::Keys:
    case Touch::Controller:
        return platform_.Now() - gesture_->last < kKeyRunGap;
    case Touch::Click:
        return false; // over once the box has taken it
    }
    return false;
}

void SoundDesign::settle() {
    const PatchSnapshot now = SnapshotOf(panel_);
    if (underWay(now)) return absorb();
    const auto outside = outsideChange(now);
    if (!outside) return;
    // What the panel took outside any gesture is a step of its own, so that the steps before it
    // and after it undo to the panel as it was.
    leaveComparison();
    gesture_.reset();
    history_.push({StepLabelOf(std::string(*outside)), known_, now, std::nullopt});
    known_ = now;
    changed();
}

std::optional<std::string_view> SoundDesign::outsideChange(const PatchSnapshot& now) const {
    if (underWay(now)) return std::nullopt;
    // While comparing, the panel shows the stored patch and the edited one stays the known one.
    return FirstDifference(comparing_ ? compared_ : known_, now);
}

void SoundDesign::absorb() {
    if (!gesture_) return;
    const PatchSnapshot now = SnapshotOf(panel_);
    if (SamePatch(now, known_)) return;
    if (PatchStep* top = gesture_->stepped ? history_.openTop() : nullptr) {
        top->after = now;
        if (SamePatch(top->after, top->before)) {
            // Back where the gesture began: no step.
            history_.dropTop();
            gesture_->stepped = false;
        }
    } else {
        history_.push({StepLabelOf(gesture_->control), known_, now, std::nullopt});
        gesture_->stepped = true;
    }
    known_ = now;
    changed();
}

void SoundDesign::commit(std::string label, std::optional<OriginChange> origin) {
    gesture_.reset();
    if (origin && origin->before == origin->after) origin.reset();
    const PatchSnapshot now = SnapshotOf(panel_);
    if (!SamePatch(now, known_) || origin) history_.push({std::move(label), known_, now, origin});
    known_ = now;
    changed();
}

void SoundDesign::setPanel(const PatchRecord& patch) {
    SetPanelAsRecallDoes(panel_, midi_, patch);
    known_ = SnapshotOf(panel_);
}

void SoundDesign::Undo() {
    settle();
    gesture_.reset();
    if (comparing_) return Compare(); // back to the edited panel
    const PatchStep* step = history_.undoStep();
    if (!step) return;
    const PatchStep undone = *step;
    history_.stepBack();
    if (undone.origin) origin_ = undone.origin->before;
    setPanel(undone.before);
    changed();
}

void SoundDesign::Redo() {
    settle();
    gesture_.reset();
    const PatchStep* step = history_.redoStep();
    if (!step) return;
    const PatchStep redone = *step;
    history_.stepForward();
    leaveComparison();
    if (redone.origin) origin_ = redone.origin->after;
    setPanel(redone.after);
    changed();
}

std::optional<std::string> SoundDesign::UndoLabel() const {
    if (const auto outside = outsideChange(SnapshotOf(panel_))) return StepLabelOf(std::string(*outside));
    if (comparing_) return "Compare with memory " + std::to_string(origin_);
    if (const auto* step = history_.undoStep()) return step->label;
    return std::nullopt;
}

std::optional<std::string> SoundDesign::RedoLabel() const {
    if (outsideChange(SnapshotOf(panel_))) return std::nullopt; // it becomes the newest step
    if (const auto* step = history_.redoStep()) return step->label;
    return std::nullopt;
}

void SoundDesign::Compare() {
    settle();
    gesture_.reset();
    if (comparing_) {
        comparing_ = false;
        setPanel(edited_);
    } else {
        edited_ = SnapshotOf(panel_);
        comparing_ = true;
        const PatchRecord stored = memory_.StoredPatch(origin_);
        SetPanelAsRecallDoes(panel_, midi_, stored); // the edited panel stays the known one
        compared_ = SnapshotOf(panel_);
    }
    changed();
}

PanelOrigin SoundDesign::CaptionState() const {
    std::string name = library_.NameOf(origin_);
    return {origin_, name.empty() ? std::nullopt : std::optional(std::move(name)), Changed(), comparing_};
}

bool SoundDesign::Changed() const {
    // The memory as it is stored now: another panel on the same bank may have stored into it, and
    // the bank is read again when it changed, as a Recall does.
    return !SamePatch(SnapshotOf(panel_), memory_.StoredPatch(origin_));
}

void SoundDesign::SendWholePatch() { SendAllParameters(panel_, midi_); }

void SoundDesign::Mutate() {
    const PatchSnapshot mutated = MutatedPatch(SnapshotOf(panel_), mutationAmount_, mutation_, locks_);
    keepingLocked([&] { stepTo(mutated, "Mutate"); });
}

void SoundDesign::keepingLocked(const std::function<void()>& set) {
    // Not even for a moment: the "Global" group's linking leaves the locked groups alone, so the
    // synthesizer hears nothing of them change.
    if (locks_.any()) sound_.KeepsAsIs = [this](const std::string& control) { return locks_.holds(control); };
    set();
    sound_.KeepsAsIs = nullptr;
}

void SoundDesign::Import(const PatchRecord& patch) { stepTo(patch, "Import patch"); }

void SoundDesign::stepTo(const PatchRecord& patch, std::string label) {
    settle();
    leaveComparison();
    SetPanelAsRecallDoes(panel_, midi_, patch);
    commit(std::move(label));
}

void SoundDesign::Recall(int index, const IndexHandler& recall) {
    settle();
    gesture_.reset();
    leaveComparison();
    const int before = origin_;
    recall(index);
    origin_ = index;
    commit("Recall memory " + std::to_string(index), OriginChange{before, index});
}

void SoundDesign::Store(int index, const IndexHandler& store) {
    settle();
    gesture_.reset();
    const bool wasComparing = std::exchange(comparing_, false);
    const int compared = origin_;
    store(index);
    origin_ = index;
    // The compared patch stays on the panel; the edited one is one undo away.
    if (wasComparing) return commit("Compare with memory " + std::to_string(compared));
    changed();
}

void SoundDesign::Randomize(const Handler& randomize) {
    settle();
    leaveComparison();
    randomize();
    commit("Randomize");
}

} // namespace tambrel
