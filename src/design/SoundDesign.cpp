/*
 * Follows the panel's patch and turns what happens to it into undo steps. The known patch is the
 * reference: an operation first settles what changed since, then changes the panel or the
 * memories, and commits the difference as one step. Touches of a control go through a gesture
 * instead, whose step grows while the gesture lasts. During a comparison the panel shows the
 * stored patch while the known one stays the edited one, so a step that ends the comparison leads
 * back to the edits. Listeners are told after each such change.
 */
#include "design/SoundDesign.h"

#include <utility>

#include "design/Mutation.h"
#include "library/MemoryNames.h"
#include "memory/PatchRanges.h"
#include "memory/StoreRecall.h"
#include "sound/WholePatch.h"

namespace tambrel {

namespace {

// Keeps the low eight bits, so a memory number must lie within 0 to 255 to come through unchanged.
std::uint8_t Small(int number) { return static_cast<std::uint8_t>(number); }

StepName MemoryStep(StepKind kind, int a, int b = 0) { return {kind, Small(a), Small(b)}; }

// The bank's path goes with the changes because memory numbers mean something only within their
// bank; take() compares it before it puts them back.
std::unique_ptr<StepExtras> WithMemories(std::vector<MemoryChange> changes, std::string bank) {
    auto extras = std::make_unique<StepExtras>();
    extras->memories = std::move(changes);
    extras->bank = std::move(bank);
    return extras;
}

} // namespace

// The known patch starts as the panel stands at construction; Started() takes it anew after the
// load.
SoundDesign::SoundDesign(Panel& panel, Midi& midi, Platform& platform, MemoryHandlers& memory, PatchLibrary& library,
                         SoundHandlers& sound, Sequencer& sequencer, RandomSource& mutation)
    : panel_(panel), midi_(midi), platform_(platform), memory_(memory), library_(library), sound_(sound),
      sequencer_(sequencer), mutation_(mutation), mutationAmount_(kDefaultMutationAmount), known_(SnapshotOf(panel)) {
    auto& recall = panel_.buttonArray("kMemLoad");
    // The handler bound so far is copied into the new one before it is replaced, so Recall can run
    // it between its own steps.
    recall.Click = [this, inner = recall.Click](int index) { Recall(index, inner); };
    auto& store = panel_.buttonArray("kMemStore");
    store.Click = [this, inner = store.Click](int index) { Store(index, inner); };
    // The store's undo step is made in stored(), which is handed the record that the memory held
    // before; Store() itself only prepares.
    memory_.Stored = [this](int index, const PatchRecord& previous) { stored(index, previous); };
    auto& randomize = panel_.button("Command1");
    randomize.Click = [this, inner = randomize.Click] { Randomize(inner); };
    sound.SetRandomPatch = [this](Panel& p, RandomSource& random) {
        if (!locks_.any()) return RandomPatch(p, random); // as it always was, message for message
        // The locked groups' values are read from the panel before anything is set, and the
        // finished patch is then set as a whole.
        const PatchSnapshot patch = RandomPatchKeeping(SnapshotOf(p), random, locks_);
        keepingLocked([&] { SetPanelFrom(p, patch); });
    };
    // A memory named, or another bank: the caption names and compares afresh.
    library_.Changed = [this] { changed(); };
}

// The known patch is taken again here, or the first settle() would turn the load into an undo
// step. The locks, the mutation amount and the last session stay as they are.
void SoundDesign::Started() {
    history_.clear();
    gesture_.reset();
    comparing_ = false;
    origin_ = 0;
    importedName_.clear();
    known_ = SnapshotOf(panel_);
    changed();
}

// The list holds weak references and the connection gets the shared one, so dropping the
// connection is enough to end the watch.
ViewConnection SoundDesign::Watch(Handler watcher) {
    auto shared = std::make_shared<const Handler>(std::move(watcher));
    watchers_.push_back(shared);
    return ViewConnection(std::move(shared));
}

// Watchers whose connection is gone are cleared out first. While one runs, the lock keeps its
// handler alive, even if it drops its own connection meanwhile.
void SoundDesign::changed() const {
    if (OnChange) OnChange();
    std::erase_if(watchers_, [](const auto& w) { return w.expired(); });
    // A copy: a watcher may watch anew.
    for (const auto& weak : std::vector(watchers_))
        if (auto watcher = weak.lock()) (*watcher)();
}

Performance SoundDesign::performance() const { return {sequencer_.Learned(), panel_.slider("sSeqSpeed").Value()}; }

void SoundDesign::setPerformance(const Performance& performance) {
    panel_.slider("sSeqSpeed").setValue(performance.speed);
    sequencer_.SetLearned(performance.steps);
}

// During a comparison the panel shows the stored patch, so the edits are taken from the copy that
// Compare() set aside.
Session SoundDesign::CurrentSession() const {
    return {comparing_ ? edited_ : SnapshotOf(panel_), origin_, performance()};
}

// Nothing on the panel changes here. The step is written as if the start had led from the last
// session to the present one: with last memory 5 and present memory 0 it holds 5 before and 0
// after, so undoing it brings back memory 5 with its patch, steps and speed.
void SoundDesign::OfferLastSession(const Session& last) {
    lastSession_ = last;
    const Session now = CurrentSession();
    if (now == last) return;
    std::unique_ptr<StepExtras> extras;
    if (last.performance != now.performance) {
        extras = std::make_unique<StepExtras>();
        extras->performance.emplace(last.performance, now.performance);
    }
    std::optional<OriginChange> origin;
    if (last.memory != origin_)
        origin = OriginChange{static_cast<std::int8_t>(last.memory), static_cast<std::int8_t>(origin_)};
    // Undone, the start-up gives way to the last run.
    history_.push({StepKind::StartUp}, origin, ChangedFields(last.patch, known_), std::move(extras));
    changed();
}

// The present state is settled first, so changes not yet in a step keep their own. The known patch
// is still the edited one if a comparison was on, so this step undoes to the edits. The old steps
// and speed must be read before they are overwritten.
void SoundDesign::BackToLastSession() {
    if (!lastSession_) return;
    const Session last = *lastSession_;
    settle();
    gesture_.reset();
    leaveComparison();
    importedName_.clear(); // the panel comes from the memory of the session
    std::unique_ptr<StepExtras> extras;
    if (const Performance before = performance(); before != last.performance) {
        extras = std::make_unique<StepExtras>();
        extras->performance.emplace(before, last.performance);
        setPerformance(last.performance);
    }
    SetPanelAsRecallDoes(panel_, midi_, last.patch);
    const int before = std::exchange(origin_, last.memory);
    commit({StepKind::BackToSession}, OriginChange{static_cast<std::int8_t>(before), static_cast<std::int8_t>(origin_)},
           std::move(extras));
}

// Settling comes first, while the previous gesture can still claim what it changed; only then is
// it decided whether this touch goes on. Two key presses 400 ms apart on one control share a step,
// while a gap of 1000 ms or a different control starts a new gesture. A click is a gesture of its
// own each time.
void SoundDesign::Touching(const std::string& control, Touch touch) {
    settle();
    if (comparing_) {
        // The known patch is still the edited one here, so the new gesture starts from it and
        // undoing its step brings the edits back.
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
    // The step itself is not made yet: a touch that changes nothing leaves no trace in the
    // history.
    gesture_ = Gesture{control, touch, now, true, false, known_};
}

void SoundDesign::Touched() { absorbOwn(); }

void SoundDesign::TouchEnded() {
    // The last change must be taken in before the gesture closes; afterwards underWay() no longer
    // counts it as the gesture's, and settle() would make it a step of its own.
    absorbOwn();
    if (gesture_) gesture_->open = false;
}

// The gesture's own control decides whether there is anything to take, but absorb() then takes
// every field that changed, so controls linked to it land in the same step.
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

// Either the gesture under way takes the change or it becomes a step of its own, not both. With no
// change at all this does nothing, which lets each operation call it freely at its start.
void SoundDesign::settle() {
    const PatchSnapshot now = SnapshotOf(panel_);
    if (underWay(now)) return absorb();
    const auto outside = outsideChange(now);
    if (!outside) return;
    // What the panel took outside any gesture is a step of its own, so that the steps before it
    // and after it undo to the panel as it was.
    leaveComparison();
    gesture_.reset();
    // The step is named after the first differing control in recall order, yet it holds all the
    // changed fields. They are measured from the known patch, so after a comparison undo leads to
    // the edited panel.
    history_.push(ControlStep(std::string(*outside)), std::nullopt, ChangedFields(known_, now));
    known_ = now;
    changed();
}

// Changes nothing, so the labels can ask too. During a comparison the reference must be the patch
// the comparison set, or the difference between stored and edited would itself pass for an outside
// change.
std::optional<std::string_view> SoundDesign::outsideChange(const PatchSnapshot& now) const {
    if (underWay(now)) return std::nullopt;
    // While comparing, the panel shows the stored patch and the edited one stays the known one.
    return FirstDifference(comparing_ ? compared_ : known_, now);
}

// The first change pushes a step and later ones rewrite it from the gesture's start. A slider
// going from 10 to 20 to 35 leaves one step from 10 to 35, and back at 10 with nothing else
// changed the step is dropped. If the history no longer holds its top open, a new step begins at
// the known patch.
void SoundDesign::absorb() {
    if (!gesture_) return;
    const PatchSnapshot now = SnapshotOf(panel_);
    if (SamePatch(now, known_)) return;
    if (gesture_->stepped && history_.topOpen()) {
        const FieldChanges fields = ChangedFields(gesture_->start, now);
        if (fields.empty()) {
            // Back where the gesture began: no step.
            history_.dropTop();
            gesture_->stepped = false;
        } else {
            history_.changeTop(fields);
        }
    } else {
        gesture_->start = known_;
        history_.push(ControlStep(gesture_->control), std::nullopt, ChangedFields(known_, now));
        gesture_->stepped = true;
    }
    known_ = now;
    changed();
}

// Call it after the panel, the origin and the extras are in their new state; the fields come from
// comparing the panel with the known patch. An origin going from 3 to 3 counts as no change, and
// with no fields, origin or extras no step is pushed. Listeners are told either way.
void SoundDesign::commit(StepName name, std::optional<OriginChange> origin, std::unique_ptr<StepExtras> extras) {
    gesture_.reset();
    if (origin && origin->before == origin->after) origin.reset();
    const PatchSnapshot now = SnapshotOf(panel_);
    const FieldChanges fields = ChangedFields(known_, now);
    if (!fields.empty() || origin || extras) history_.push(name, origin, fields, std::move(extras));
    known_ = now;
    changed();
}

// Makes the result the known patch at once, so that settle() does not take it for a change from
// outside. stepTo() leaves the known patch alone, since commit() still needs the old one.
void SoundDesign::setPanel(const PatchRecord& patch) {
    SetPanelAsRecallDoes(panel_, midi_, patch);
    known_ = SnapshotOf(panel_);
}

// Both refusals come before the panel, the origin or the sequencer is touched, so false means that
// the step had no effect on them.
bool SoundDesign::take(const PatchStep& step, StepWay way) {
    if (step.extras && !step.extras->memories.empty()) {
        const std::string what =
            "\"" + std::string(way == StepWay::Back ? "Undo " : "Redo ") + TextOf(step.name) + "\" was not done: ";
        if (step.extras->bank != memory_.BankPath()) {
            platform_.ReportProblem(what + "its memories are in the memory bank \"" + step.extras->bank +
                                    "\", not in the one in use. The step is left out of the history.");
            return false;
        }
        // The memories go first because this is the one part that can be refused here; the rest
        // follows once they are in place.
        const auto edit = library_.PutMemories(step.extras->memories, way);
        if (edit.outcome == MemoryEdit::Outcome::Refused) {
            platform_.ReportProblem(what + edit.message +
                                    ". Undo and redo never take back another panel's store or name; the step "
                                    "is left out of the history.");
            return false;
        }
    }
    if (step.extras && step.extras->performance)
        setPerformance(way == StepWay::Back ? step.extras->performance->first : step.extras->performance->second);
    if (step.extras && step.extras->importedName)
        importedName_ = way == StepWay::Back ? step.extras->importedName->first : step.extras->importedName->second;
    if (step.origin) origin_ = way == StepWay::Back ? step.origin->before : step.origin->after;
    // Only the fields in the step are laid over the present panel; the others keep the values they
    // have.
    setPanel(WithFields(SnapshotOf(panel_), step.fields, way));
    return true;
}

// Settling first means that a change not yet in the history is what gets undone. Dropping the
// gesture makes the next touch begin a new step instead of reshaping an older one.
void SoundDesign::Undo() {
    settle();
    gesture_.reset();
    // Ending the comparison is the whole undo here; the history stays where it is, as UndoLabel()
    // announces.
    if (comparing_) return Compare(); // back to the edited panel
    const auto step = history_.undoStep();
    if (!step) return;
    // The history moves only once the step has been taken. A refused step is dropped, or each
    // further undo would stop at it again.
    if (take(*step, StepWay::Back))
        history_.stepBack();
    else
        history_.dropUndoStep();
    changed();
}

void SoundDesign::Redo() {
    settle();
    gesture_.reset();
    const auto step = history_.redoStep();
    if (!step) return;
    leaveComparison();
    if (take(*step, StepWay::Forward))
        history_.stepForward();
    else
        history_.dropRedoStep();
    changed();
}

// Asks in the order in which Undo() acts: an outside change first, since settling makes it the
// newest step, then a comparison, then the history. It only looks and settles nothing itself.
std::optional<std::string> SoundDesign::UndoLabel() const {
    if (const auto outside = outsideChange(SnapshotOf(panel_))) return StepLabelOf(std::string(*outside));
    if (comparing_) return "Compare with memory " + std::to_string(origin_);
    if (const auto step = history_.undoStep()) return TextOf(step->name);
    return std::nullopt;
}

std::optional<std::string> SoundDesign::RedoLabel() const {
    if (outsideChange(SnapshotOf(panel_))) return std::nullopt; // it becomes the newest step
    if (const auto step = history_.redoStep()) return TextOf(step->name);
    return std::nullopt;
}

// Switches between the stored patch and the edited one without making a step. An outside change
// during a comparison ends it in settle(), so the call then begins a new comparison from the panel
// as it stands.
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
        // Read back from the panel after setting, so outsideChange() compares with what the panel
        // really shows.
        compared_ = SnapshotOf(panel_);
    }
    changed();
}

PanelOrigin SoundDesign::CaptionState() const {
    std::string name = library_.NameOf(origin_);
    std::string bank;
    if (!memory_.UsesOwnBank()) {
        const std::string path = memory_.BankPath();
        // With no slash in the path, rfind gives npos and adding 1 wraps to 0, so the whole path
        // is the name; "banks/live" gives "live".
        bank = path.substr(path.rfind('/') + 1);
    }
    return {origin_, name.empty() ? std::nullopt : std::optional(std::move(name)), Changed(), comparing_,
            std::move(bank)};
}

bool SoundDesign::Changed() const {
    // The memory as it is stored now: another panel on the same bank may have stored into it, and
    // the bank is read again when it changed, as a Recall does.
    return !SamePatch(SnapshotOf(panel_), memory_.StoredPatch(origin_));
}

void SoundDesign::SendWholePatch() { SendAllParameters(panel_, midi_); }

// Works on the sound the panel shows, which during a comparison is the stored patch; the step
// still undoes to the edited one.
void SoundDesign::Mutate() {
    const PatchSnapshot mutated = MutatedPatch(SnapshotOf(panel_), mutationAmount_, mutation_, locks_);
    keepingLocked([&] { stepTo(mutated, {StepKind::Mutate}); });
}

// The hook is in place only while `set` runs. Calls must not nest, as the inner one would clear
// the hook for the rest of the outer one.
void SoundDesign::keepingLocked(const std::function<void()>& set) {
    // Not even for a moment: the "Global" group's linking leaves the locked groups alone, so the
    // synthesizer hears nothing of them change.
    if (locks_.any()) sound_.KeepsAsIs = [this](const std::string& control) { return locks_.holds(control); };
    set();
    sound_.KeepsAsIs = nullptr;
}

// The name's change travels with the step, so undo restores the name that was waiting before. An
// empty name clears a waiting one, and a new name alone is enough to make a step.
void SoundDesign::Import(const PatchRecord& patch, const std::string& name) {
    std::unique_ptr<StepExtras> extras;
    if (name != importedName_) {
        extras = std::make_unique<StepExtras>();
        extras->importedName.emplace(importedName_, name);
        importedName_ = name;
    }
    stepTo(patch, {StepKind::ImportPatch}, std::move(extras));
}

void SoundDesign::stepTo(const PatchRecord& patch, StepName name, std::unique_ptr<StepExtras> extras) {
    // Must come before the panel is set, or changes not yet in a step would melt into this one.
    settle();
    leaveComparison();
    SetPanelAsRecallDoes(panel_, midi_, patch);
    commit(name, std::nullopt, std::move(extras));
}

// The wrapped handler does the recall; this adds the step around it. Recalling memory 3 onto an
// unchanged panel that already came from 3 makes no step.
void SoundDesign::Recall(int index, const IndexHandler& recall) {
    settle();
    gesture_.reset();
    leaveComparison();
    importedName_.clear(); // the panel comes from the memory now
    const int before = origin_;
    recall(index);
    origin_ = index;
    commit(MemoryStep(StepKind::Recall, index),
           OriginChange{static_cast<std::int8_t>(before), static_cast<std::int8_t>(index)});
}

void SoundDesign::Store(int index, const IndexHandler& store) {
    settle();
    gesture_.reset();
    // The compared patch stays on the panel; the edited one is an undo away, before the store's.
    if (std::exchange(comparing_, false)) commit(MemoryStep(StepKind::Compare, origin_));
    store(index);
}

// Order matters: the old name is read before an imported one replaces it, and the new content
// after, so the step holds both sides.
void SoundDesign::stored(int index, const PatchRecord& previous) {
    MemoryChange change{index, {previous, library_.NameOf(index)}, {}};
    auto extras = std::make_unique<StepExtras>();
    // A patch from a file gives its name to the memory it is stored in, as a patch command does.
    if (!importedName_.empty()) {
        library_.SetName(index, importedName_);
        // Undoing the store gives the name back to wait for the next one; redoing it clears it
        // again.
        extras->importedName.emplace(importedName_, std::string());
        importedName_.clear();
    }
    change.after = {memory_.memory()(index), library_.NameOf(index)};
    extras->memories.push_back(std::move(change));
    extras->bank = memory_.BankPath();
    // A store leaves the panel as it is: its step holds the memory alone.
    known_ = SnapshotOf(panel_);
    const int before = origin_;
    origin_ = index;
    commit(MemoryStep(StepKind::Store, index),
           OriginChange{static_cast<std::int8_t>(before), static_cast<std::int8_t>(index)}, std::move(extras));
}

void SoundDesign::Randomize(const Handler& randomize) {
    settle();
    leaveComparison();
    importedName_.clear(); // another sound
    randomize();
    // The known patch was not touched while the handler ran, so the step spans everything it
    // changed on the panel.
    commit({StepKind::Randomize});
}

// The text returned concerns the name alone. None is also the answer when the name is already that
// one, or when the library refuses the change, which the user is told separately.
std::optional<std::string> SoundDesign::NameMemory(int index, const std::string& name) {
    if (auto problem = NameProblem(name)) return problem;
    MemoryChange change{index, library_.ContentOf(index), {}};
    change.after = {change.before.record, name};
    if (change.after == change.before) return std::nullopt;
    changeMemories(MemoryStep(StepKind::NameMemory, index), {std::move(change)}, origin_);
    return std::nullopt;
}

void SoundDesign::SwapMemories(int a, int b) {
    if (a == b) return;
    const MemoryContent first = library_.ContentOf(a);
    const MemoryContent second = library_.ContentOf(b);
    if (first == second) return;
    // The panel's memory goes with its patch.
    const int origin = origin_ == a ? b : origin_ == b ? a : origin_;
    changeMemories(MemoryStep(StepKind::SwapMemories, a, b), {{a, first, second}, {b, second, first}}, origin);
}

// The panel's memory stays the same even when it is the one copied over; Changed() then compares
// with the new content.
void SoundDesign::CopyMemory(int from, int to) {
    if (from == to) return;
    const MemoryContent copied = library_.ContentOf(from);
    MemoryChange change{to, library_.ContentOf(to), copied};
    if (change.before == change.after) return;
    changeMemories(MemoryStep(StepKind::CopyMemory, from, to), {std::move(change)}, origin_);
}

void SoundDesign::ImportIntoMemory(int index, const PatchRecord& patch, const std::string& name) {
    MemoryChange change{index, library_.ContentOf(index), {}};
    // Starting from the present content keeps the old name when the file brings none.
    change.after = change.before;
    TakePanelFields(change.after.record, patch); // the reserved words stay, as after a store
    if (!name.empty()) change.after.name = name;
    if (change.after == change.before) return;
    changeMemories(MemoryStep(StepKind::ImportIntoMemory, index), {std::move(change)}, origin_);
}

// The memories are written before the step is made, so a refusal leaves the origin as it was and
// no step for this move. The change list is moved into the step only after the library has used
// it.
void SoundDesign::changeMemories(StepName name, std::vector<MemoryChange> changes, int origin) {
    settle();
    gesture_.reset();
    const auto edit = library_.PutMemories(changes, StepWay::Forward);
    if (edit.outcome == MemoryEdit::Outcome::Refused) {
        platform_.ReportProblem("\"" + TextOf(name) + "\" was not done: " + edit.message + ".");
        return changed();
    }
    const int before = std::exchange(origin_, origin);
    commit(name, OriginChange{static_cast<std::int8_t>(before), static_cast<std::int8_t>(origin)},
           WithMemories(std::move(changes), memory_.BankPath()));
}

} // namespace tambrel
