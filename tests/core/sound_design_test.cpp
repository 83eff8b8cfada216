/*
 * Drives a whole panel through the gestures a window would report and checks the sound design
 * behind it: undo and redo, the caption, comparing with the stored patch, mutation and locked
 * groups. DesignRig builds the panel on a temporary folder, a recording port and a clock the test
 * moves, and its helpers pair Touching, Touched and TouchEnded with the control's own move. The
 * tests then compare patch snapshots, undo labels and recorded messages. The port is shared state:
 * ExpectSetAsRecallDoes empties it once its checks have run, so another check on the same messages
 * has to come first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "design/Caption.h"
#include "design/Mutation.h"
#include "memory/StoreRecall.h"
#include "panel/Layout.h"
#include "sound/ControllerMap.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

using namespace std::chrono_literals;

// A seeded stand-in for the mutation's own source, so a failure can be run again.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(unsigned seed) : generator_(seed) {}
    // The generator gives 0 to 4294967295, so dividing by 2^32 keeps the result in 0 up to but not
    // including 1; the largest draw stays just below 1.
    double Rnd() override { return static_cast<double>(generator_()) / 4294967296.0; }

private:
    std::mt19937 generator_;
};

// The whole panel after its start, with the gestures the window would tell the design of.
struct DesignRig {
    // The seed reaches the mutation source alone; Randomize draws from randomizeSource. The folder
    // is set before Form_Load so that the panel starts on this rig's own temporary bank.
    explicit DesignRig(unsigned seed = 7) : mutation(seed) {
        platform.folder = folder.path();
        tambrel.Form_Load();
        tambrel.midi.MidiOpen(Tambrel::kOutputDevice);
        // Oscillators that differ from one another and from the "Global" group, so a linked move
        // has something to overwrite; stored as memory 0, which the panel came from.
        for (int osc = 1; osc <= 3; ++osc) {
            // Attack becomes 20, 40, 60, decay 10, 20, 30 and saw 1, 0, 1. Later tests count on
            // these numbers, for example on a drag of sA2 to 40 being no change.
            panel.slider("sA" + std::to_string(osc)).setValue(20 * osc);
            panel.slider("sD" + std::to_string(osc)).setValue(10 * osc);
            panel.checkBox("cSaw" + std::to_string(osc)).setValue(osc % 2);
        }
        panel.slider("sCutoff").setValue(9000);
        panel.slider("sVolume").setValue(100);
        panel.slider("sDetune2").setValue(64);
        // Stored before Started(), and the history a test sees is empty after it: this Store is no
        // step to undo. Memory 0 now equals the panel, so the caption begins without its mark.
        store(0);
        design.Started();
        // Drops what the start and the settings above sent, so that a test finds just the messages
        // it caused.
        port.clear();
    }

    // One Touching call covers the whole drag, with Touched after each move, so the values in
    // between belong to one gesture. The last Touched reports the panel once the hand is off.
    void drag(const std::string& slider, std::initializer_list<int> values) {
        design.Touching(slider, Touch::Held);
        for (int v : values) {
            panel.slider(slider).userMove(v, SliderInput::Mouse);
            design.Touched();
        }
        design.TouchEnded();
        design.Touched();
    }
    // One key (or wheel notch) on a slider, `gap` after the one before.
    void key(const std::string& slider, int delta, std::chrono::milliseconds gap = 100ms) {
        // The clock moves before the key is reported, so `gap` lies between the previous key and
        // this one. The default of 100ms keeps a row of keys on one control within a single run.
        platform.advance(gap);
        design.Touching(slider, Touch::Keys);
        panel.slider(slider).userMove(panel.slider(slider).Value() + delta, SliderInput::KeysOrWheel);
        design.Touched();
    }
    void click(const std::string& box) {
        design.Touching(box, Touch::Click);
        // The touch ends before the box toggles, so the change is first seen by the Touched call
        // after the release. A design that closed the step at TouchEnded would miss it.
        design.TouchEnded();
        panel.checkBox(box).userToggle();
        design.Touched();
    }
    // Typing into the Note Offset, one text per key; Enter ends the edit.
    void type(std::initializer_list<const char*> texts, bool enter = true) {
        // Each text replaces the whole content of the box, so an edit can pass through an empty
        // text on its way to a number. Without Enter the edit stays open.
        for (const char* text : texts) {
            design.Touching("tNoteOffset", Touch::Text);
            panel.textBox("tNoteOffset").setText(text);
            design.Touched();
        }
        if (enter) design.TouchEnded();
    }
    // Store, Recall and Randomize go through the panel's own buttons with no Touching call; the
    // design has to make their steps from the click itself.
    void store(int slot) { panel.buttonArray("kMemStore").userClick(slot); }
    void recall(int slot) { panel.buttonArray("kMemLoad").userClick(slot); }
    void randomize() { panel.button("Command1").userClick(); }

    std::string caption(OutputState output = {OutputStatus::Open, "synth"}) const {
        return PanelCaption(design.CaptionState(), output);
    }
    PatchSnapshot patch() const { return SnapshotOf(panel); }
    int value(const std::string& slider) const { return panel.slider(slider).Value(); }

    // The order of these members matters: tambrel is built from the port, platform and sources
    // above it, and panel and design are references into tambrel. Members are built in this order
    // and destroyed in reverse.
    TempFolder folder;
    RecordingPort port;
    FakePlatform platform;
    FixedSeedRandom randomizeSource;
    SeededRandom mutation;
    Tambrel tambrel{port, platform, randomizeSource, mutation};
    Panel& panel = tambrel.panel;
    SoundDesign& design = tambrel.design;
};

// What undo and redo went through must be on the synthesizer: each ends with the whole patch.
void ExpectSetAsRecallDoes(DesignRig& rig) {
    const auto sent = rig.port.messages();
    const auto whole = WholePatchOf(rig.panel);
    // Keeps the iterator arithmetic below from reaching before the first message. On failure it
    // leaves this helper only, and the calling test goes on.
    ASSERT_GE(sent.size(), whole.size());
    // Just the tail is compared, so other messages may go out first as long as the complete patch,
    // with the panel's present values, comes last.
    EXPECT_EQ(Messages(sent.end() - static_cast<long>(whole.size()), sent.end()), whole);
    rig.port.clear();
}

// A locked oscillator hears nothing change, not even for a moment while the "Global" group's
// linking runs: every message sent for one of its controls carries the value it kept.
void ExpectLockedOscillatorUnheard(const DesignRig& rig, const std::string& frame) {
    for (const auto& row : ControllerMap()) {
        if (OutermostGroupOf(std::string(row.control)) != frame) continue;
        // Reads the panel after the action, which is the kept value as long as the lock held. The
        // port must still hold the messages of that action and nothing older with another value.
        const ShortMessage kept = MessageFor(rig.panel, row);
        for (const auto& sent : rig.port.messages())
            if (sent.status == kept.status && sent.byte1 == kept.byte1) {
                // Status and first byte pick out the messages for this control; comparing the
                // whole message then checks the value too.
                EXPECT_EQ(sent, kept) << row.control;
            }
    }
}

// One row of the gesture table, run on a fresh rig. `steps` is also the number of redos that lead
// forward again, and a null lastLabel means there is nothing to undo.
struct GestureCase {
    const char* what;
    std::function<void(DesignRig&)> act;
    int steps;             // undo steps that take the panel back to where it started
    const char* lastLabel; // what "Undo ..." names after the gestures
};

const GestureCase kGestures[] = {
    {"a drag is one step",
     [](DesignRig& r) {
         r.drag("sA2", {50, 60, 70});
     },
     1, "Oscillator #2 Attack"},
    {"a drag back to where it began is none",
     [](DesignRig& r) {
         // sA2 starts at 40, so the drag ends on its first value. Messages went out on the way,
         // but the step is judged by where the gesture ends.
         r.drag("sA2", {50, 40});
     },
     0, nullptr},
    {"a key run on one control merges",
     [](DesignRig& r) {
         // Five keys 900ms apart span 3.6 seconds and still merge: the gap counts from the key
         // before, not from the start of the run.
         for (int i = 0; i < 5; ++i)
             r.key("sResonance", 1, 900ms);
     },
     1, "Filter Resonance"},
    {"keys a second apart are two steps",
     [](DesignRig& r) {
         r.key("sResonance", 1);
         // A gap of exactly 1000ms already splits the run, where 900ms in the case above does not.
         r.key("sResonance", 1, 1000ms);
     },
     2, "Filter Resonance"},
    {"keys on another control start a step",
     [](DesignRig& r) {
         r.key("sResonance", 1);
         r.key("sDetune2", 1);
         // Back on the first control within 100ms, yet a third step: a key elsewhere has ended the
         // earlier run.
         r.key("sResonance", 1);
     },
     3, "Filter Resonance"},
    {"a Global move holds the oscillators it changed", [](DesignRig& r) { r.drag("sA", {90}); }, 1, "Attack"},
    {"a Global box holds the oscillators it changed", [](DesignRig& r) { r.click("cSaw"); }, 1, "Saw"},
    {"each click on a box is a step",
     [](DesignRig& r) {
         r.click("cTri2");
         r.click("cHold");
     },
     2, "Note Hold"},
    {"one Note Offset edit until Enter",
     [](DesignRig& r) {
         // The four texts form one edit that Enter closes at 36; the 24 typed next is the second
         // step.
         r.type({"4", "", "3", "36"});
         r.type({"24"});
     },
     2, "Note Offset"},
    {"Randomize", [](DesignRig& r) { r.randomize(); }, 1, "Randomize"},
    {"Mutate after a drag",
     [](DesignRig& r) {
         r.drag("sCutoff", {100});
         r.design.Mutate();
     },
     2, "Mutate"},
    {"a Store, and a Recall, also of the patch the panel shows",
     [](DesignRig& r) {
         // The drag, the Store and the two Recalls make four steps. The Store counts although it
         // moves no control, and undoing it sends the whole patch like the others.
         r.drag("sFDepth", {90});
         r.store(4);
         r.recall(0);
         r.recall(4);
     },
     4, "Recall memory 4"},
};

TEST(SoundDesignTest, EachGestureUndoesToThePanelBeforeItAndRedoesAsItWas) {
    for (const auto& c : kGestures) {
        SCOPED_TRACE(c.what);
        DesignRig rig;
        const PatchSnapshot start = rig.patch();
        c.act(rig);
        const PatchSnapshot end = rig.patch();
        // A missing label and a null lastLabel both become an empty text, so the case without a
        // step uses the same comparison.
        EXPECT_EQ(rig.design.UndoLabel().value_or(""), c.lastLabel ? c.lastLabel : "");
        // Without this, messages left from the gesture could satisfy the first check below even if
        // Undo sent nothing.
        rig.port.clear();
        for (int i = 0; i < c.steps; ++i) {
            ASSERT_TRUE(rig.design.UndoLabel());
            rig.design.Undo();
            ExpectSetAsRecallDoes(rig);
        }
        EXPECT_FALSE(rig.design.UndoLabel()) << "more steps than gestures";
        EXPECT_TRUE(SamePatch(rig.patch(), start));
        for (int i = 0; i < c.steps; ++i) {
            rig.design.Redo();
            ExpectSetAsRecallDoes(rig);
        }
        EXPECT_TRUE(SamePatch(rig.patch(), end));
        EXPECT_FALSE(rig.design.RedoLabel());
    }
}

// A change the panel takes outside any gesture falls out of no step: assistive technology setting
// a value, or a drag that goes on after Ctrl+Z took back its step, becomes a step of its own
// before the next step begins, so undoing that next step gives the panel as it was.
TEST(SoundDesignTest, AChangeOutsideAGestureIsAStepOfItsOwn) {
    using Act = std::function<void(DesignRig&)>;
    // `label` names the step the change must become. It is expected twice: right after the change,
    // and again once the next step has been undone.
    struct Case {
        const char* what;
        Act before; // gestures before the change
        Act change;
        const char* label;
        Act next; // a step that begins after it
    };
    const Act nothing = [](DesignRig&) {};
    // Moves the slider with no Touching or Touched call around it, so the design is not told of a
    // gesture.
    const Act assistant = [](DesignRig& r) { r.panel.slider("sResonance").userMove(77, SliderInput::KeysOrWheel); };
    // The move to 30 becomes a step and Undo takes it back. The moves to 50 and 77 follow with no
    // new Touching call and must end as one step, from the value before the drag to 77.
    const Act dragOnAfterUndo = [](DesignRig& r) {
        r.design.Touching("sResonance", Touch::Held);
        r.panel.slider("sResonance").userMove(30, SliderInput::Mouse);
        r.design.Touched();
        r.design.Undo(); // Ctrl+Z mid-drag; the hand stays on the slider
        for (int v : {50, 77}) {
            r.panel.slider("sResonance").userMove(v, SliderInput::Mouse);
            r.design.Touched();
        }
        r.design.TouchEnded();
        r.design.Touched();
    };
    const Act randomize = [](DesignRig& r) { r.randomize(); };
    const Case cases[] = {
        {"assistive technology, then Randomize", nothing, assistant, "Filter Resonance", randomize},
        {"assistive technology, then Mutate", nothing, assistant, "Filter Resonance",
         [](DesignRig& r) { r.design.Mutate(); }},
        {"assistive technology, then a drag", nothing, assistant, "Filter Resonance",
         [](DesignRig& r) { r.drag("sA2", {90}); }},
        {"assistive technology, then a Recall", nothing, assistant, "Filter Resonance",
         [](DesignRig& r) { r.recall(3); }},
        {"a drag that goes on after Ctrl+Z", nothing, dragOnAfterUndo, "Filter Resonance", randomize},
        {"assistive technology after a drag", [](DesignRig& r) { r.drag("sDetune2", {80}); }, assistant,
         "Filter Resonance", randomize},
        {"assistive technology after a drag of the same slider", [](DesignRig& r) { r.drag("sResonance", {20}); },
         assistant, "Filter Resonance", randomize},
        {"assistive technology a second after a key run on the same slider",
         [](DesignRig& r) {
             r.key("sResonance", 1);
             r.key("sResonance", 1);
             // Lets the full gap pass after the second key, so the change that follows on the same
             // slider is too late to join the key run and has to stand alone.
             r.platform.advance(SoundDesign::kKeyRunGap);
         },
         assistant, "Filter Resonance", randomize},
        {"assistive technology after a click on the same box", [](DesignRig& r) { r.click("cSaw2"); },
         [](DesignRig& r) { r.panel.checkBox("cSaw2").userToggle(); }, "Oscillator #2 Saw", randomize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DesignRig rig;
        c.before(rig);
        // Taken after the earlier gestures, so undoing the change must stop here and leave those
        // gestures in place.
        const PatchSnapshot before = rig.patch();
        c.change(rig);
        const PatchSnapshot changed = rig.patch();
        // A change that left the patch alone would make the two undo targets below the same and
        // prove nothing.
        ASSERT_FALSE(SamePatch(changed, before));
        // Asked before any further gesture begins: the label must already cover a change that no
        // gesture reported.
        EXPECT_EQ(rig.design.UndoLabel().value_or(""), c.label) << "undo names the change it will take back";
        c.next(rig);
        rig.design.Undo();
        EXPECT_TRUE(SamePatch(rig.patch(), changed)) << "the next step undoes to the changed panel";
        EXPECT_EQ(rig.design.UndoLabel().value_or(""), c.label);
        rig.design.Undo();
        EXPECT_TRUE(SamePatch(rig.patch(), before)) << "the change undoes on its own";
        rig.design.Redo();
        EXPECT_TRUE(SamePatch(rig.patch(), changed));
    }
}

TEST(SoundDesignTest, UndoingAGlobalMoveGivesEachOscillatorItsOwnValueBack) {
    DesignRig rig;
    // The constructor gives sA no value of its own, so the starting one is read here instead of
    // being written as a number.
    const int global = rig.value("sA");
    rig.drag("sA", {90});
    // Shows that the link did overwrite oscillator 3, from 60 to 90; otherwise finding 60 again
    // after Undo would mean nothing.
    ASSERT_EQ(rig.value("sA3"), 90);
    rig.design.Undo();
    EXPECT_EQ(rig.value("sA"), global);
    EXPECT_EQ(rig.value("sA1"), 20);
    EXPECT_EQ(rig.value("sA2"), 40);
    EXPECT_EQ(rig.value("sA3"), 60);
}

TEST(SoundDesignTest, ANewGestureAfterUndoClearsTheRedoSteps) {
    DesignRig rig;
    rig.drag("sA2", {50});
    rig.drag("sA3", {50});
    rig.design.Undo();
    EXPECT_EQ(rig.design.RedoLabel().value_or(""), "Oscillator #3 Attack");
    rig.click("cTri1");
    EXPECT_FALSE(rig.design.RedoLabel());
    // The history holds the sA2 drag and the cTri1 click. Undoing both brings sA2 from 50 back to
    // 40 and leaves two steps to redo.
    rig.design.Undo();
    rig.design.Undo();
    EXPECT_EQ(rig.value("sA2"), 40);
    // A gesture that changes nothing keeps them.
    rig.drag("sA2", {40});
    EXPECT_TRUE(rig.design.RedoLabel());
}

TEST(SoundDesignTest, TheKeysAndTheSequencerAreNoUndoStepsAndOnlyAStoreTouchesTheBank) {
    DesignRig rig;
    rig.drag("sA2", {50});
    rig.store(6);
    rig.panel.buttonArray("kKey").userMouseDown(1010);
    rig.panel.buttonArray("kKey").userMouseUp(1010);
    rig.panel.option("oRun").userClick();
    rig.panel.slider("sSeqSpeed").userMove(9, SliderInput::Mouse);
    rig.panel.option("oIdle").userClick();
    // The label is still the Store's, so the key, running and stopping the sequencer and the speed
    // move added no step.
    EXPECT_EQ(rig.design.UndoLabel().value_or(""), "Store 6");
    rig.design.Undo();
    EXPECT_EQ(rig.design.UndoLabel().value_or(""), "Oscillator #2 Attack");
    const auto bank = ReadBytes(rig.folder.path() + "/Default.TBR");
    rig.design.Undo();
    EXPECT_EQ(ReadBytes(rig.folder.path() + "/Default.TBR"), bank) << "undo never touches the bank file";
    // The speed is no part of what a step restores: it keeps the 9 set before both undos.
    EXPECT_EQ(rig.value("sSeqSpeed"), 9);
}

TEST(SoundDesignTest, TheHistoryHoldsAThousandSteps) {
    DesignRig rig;
    for (int i = 0; i < 1000; ++i)
        rig.click("cTri1");
    for (int i = 0; i < 1000; ++i)
        rig.design.Undo();
    EXPECT_FALSE(rig.design.UndoLabel());
    // Memory 0 still holds what the constructor stored, which is the panel as it was before the
    // first click.
    EXPECT_TRUE(SamePatch(rig.patch(), rig.tambrel.memory.memory()(0)));
}

TEST(SoundDesignTest, CaptionMarksAPanelThatDiffersFromItsMemory) {
    DesignRig rig;
    const std::string base = "Tambrel controller - memory ";
    EXPECT_EQ(rig.caption(), base + "0");
    rig.drag("sCutoff", {9100});
    EXPECT_EQ(rig.caption(), base + "0*");
    // 9000 is the cutoff the constructor stored, so the mark depends on comparing values and not
    // on whether something was touched.
    rig.drag("sCutoff", {9000});
    EXPECT_EQ(rig.caption(), base + "0") << "moved back: the same values as stored";
    rig.drag("sCutoff", {100});
    rig.design.Undo();
    EXPECT_EQ(rig.caption(), base + "0");
    rig.design.Redo();
    // The Redo has put the cutoff back to 100, which differs from memory 0. Storing it makes
    // memory 5 the one the panel is compared with, so the mark goes.
    rig.store(5);
    EXPECT_EQ(rig.caption(), base + "5");
    rig.click("cBP");
    EXPECT_EQ(rig.caption(), base + "5*");
    EXPECT_EQ(rig.caption({OutputStatus::NoOutput, ""}), base + "5* - no MIDI output");
    rig.recall(0);
    EXPECT_EQ(rig.caption(), base + "0");
    rig.design.Undo();
    EXPECT_EQ(rig.caption(), base + "5*") << "undoing a Recall returns to the memory before it";
    // Called directly to give the memory a name, which the captions above lack. The name follows
    // the number after a colon, the mark follows the name, and the output's state comes last.
    EXPECT_EQ(PanelCaption({5, "Bass", true, false}, {OutputStatus::Waiting, "synth"}),
              base + "5: Bass* - waiting for synth");
}

// Another panel on the same bank stores into the memory this panel came from: the mark compares
// with that memory as it is stored now, not as this panel last read it.
TEST(SoundDesignTest, CaptionComparesWithTheMemoryAsAnotherPanelStoredIt) {
    DesignRig rig;
    FakePlatform otherPlatform;
    otherPlatform.folder = rig.folder.path();
    RecordingPort otherPort;
    Tambrel other(otherPort, otherPlatform);
    other.Form_Load(); // the same memory 0 as this panel
    const std::string base = "Tambrel controller - memory ";
    // Changes the bank through the other panel alone. Memory 0 goes from 9000 to 100 and back,
    // while this rig's panel moves from 9000 to 100, so the mark comes, goes and comes again.
    auto storeCutoff = [&](int cutoff) {
        other.panel.slider("sCutoff").setValue(cutoff);
        other.panel.buttonArray("kMemStore").userClick(0);
    };
    ASSERT_EQ(rig.caption(), base + "0");
    storeCutoff(100);
    EXPECT_EQ(rig.caption(), base + "0*") << "memory 0 now holds another cutoff";
    rig.drag("sCutoff", {100});
    EXPECT_EQ(rig.caption(), base + "0");
    storeCutoff(9000);
    EXPECT_EQ(rig.caption(), base + "0*");
    rig.design.Compare();
    EXPECT_EQ(rig.value("sCutoff"), 9000) << "compare sets the memory as stored now";
    EXPECT_EQ(rig.caption(), base + "0 (stored)");
}

TEST(SoundDesignTest, CompareSetsTheStoredPatchAndBackAndAnEditEndsIt) {
    DesignRig rig;
    // Equal to memory 0, because the constructor stored the panel just before; Compare has to
    // bring back exactly this.
    const PatchSnapshot stored = rig.patch();
    rig.drag("sCutoff", {300});
    rig.click("cNoise3");
    const PatchSnapshot edited = rig.patch();
    rig.port.clear();

    rig.design.Compare();
    EXPECT_TRUE(SamePatch(rig.patch(), stored));
    ExpectSetAsRecallDoes(rig);
    EXPECT_EQ(rig.caption(), "Tambrel controller - memory 0 (stored)");
    rig.design.Compare();
    EXPECT_TRUE(SamePatch(rig.patch(), edited));
    ExpectSetAsRecallDoes(rig);
    EXPECT_EQ(rig.caption(), "Tambrel controller - memory 0*");
    EXPECT_EQ(rig.design.UndoLabel().value_or(""), "Oscillator #3 Noise") << "compare is no undo step";

    // An edit while comparing edits the stored patch; the edited one is one undo away.
    rig.design.Compare();
    rig.drag("sResonance", {77});
    EXPECT_FALSE(rig.design.Comparing());
    EXPECT_EQ(rig.value("sCutoff"), 9000);
    EXPECT_EQ(rig.value("sResonance"), 77);
    // One Undo takes back both the move to the stored patch and the drag made on it: the cutoff
    // returns from 9000 to 300 and the noise box to its edited state.
    rig.design.Undo();
    EXPECT_TRUE(SamePatch(rig.patch(), edited));
}

TEST(SoundDesignTest, SendWholePatchSendsItOnceAndIsNoStep) {
    DesignRig rig;
    rig.design.SendWholePatch();
    // The complete list is compared, not just its tail, so an extra message or a second copy of
    // the patch would fail.
    EXPECT_EQ(rig.port.messages(), WholePatchOf(rig.panel));
    EXPECT_FALSE(rig.design.UndoLabel());
}

// Controls that neither "Randomize" nor "Mutate" sets.
const char* const kNeverMutated[] = {"sVolume", "tNoteOffset", "cHold",   "cReverse",
                                     "cNoise",  "cNoise1",     "cNoise2", "cNoise3"};

TEST(SoundDesignTest, MutationMovesEachSliderAtMostTheAmountAndLeavesTheRestAlone) {
    for (double amount : kMutationAmounts) {
        SCOPED_TRACE(amount);
        // The seed comes from the amount, so an amount draws the same numbers on every run and a
        // failure repeats.
        DesignRig rig(static_cast<unsigned>(amount * 1000));
        rig.design.SetMutationAmount(amount);
        rig.design.SetLocked("Frame21", true); // Oscillator #2
        // Counted over all 40 rounds, since a single mutation may happen to leave every slider or
        // every box as it was.
        int moved = 0, flipped = 0;
        for (int round = 0; round < 40; ++round) {
            const PatchSnapshot before = rig.patch();
            rig.port.clear();
            rig.design.Mutate();
            const PatchSnapshot after = rig.patch();
            // Has to come before ExpectSetAsRecallDoes, which clears the messages this check
            // reads.
            ExpectLockedOscillatorUnheard(rig, "Frame21");
            ExpectSetAsRecallDoes(rig);
            for (const auto& step : kRandomPatchOrder) {
                const std::string name(step.control);
                const auto& f = PatchFieldOf(name);
                const int change = std::abs(after[f] - before[f]);
                // Asked first, so that sliders and boxes in the locked group alike must show no
                // change at all.
                if (OutermostGroupOf(name) == "Frame21") {
                    EXPECT_EQ(change, 0) << name << " is locked";
                } else if (LayoutOf(name).kind == ControlKind::Slider) {
                    const auto& range = LayoutOf(name).range;
                    // The bound is a share of the slider's full range, not of its present value.
                    // For a range of 0 to 127, an amount of 0.1 allows 12.7, so a whole-number
                    // change of 12 at most.
                    EXPECT_LE(change, amount * (range.max - range.min)) << name;
                    moved += change > 0;
                } else {
                    flipped += change > 0;
                }
            }
            for (const char* name : kNeverMutated)
                EXPECT_EQ(after[PatchFieldOf(name)], before[PatchFieldOf(name)]) << name;
        }
        // The limits above would also hold for a Mutate that did nothing; these two totals rule
        // that out.
        EXPECT_GT(moved, 0);
        EXPECT_GT(flipped, 0);
        EXPECT_EQ(rig.design.UndoLabel().value_or(""), "Mutate");
    }
}

TEST(SoundDesignTest, RandomizeWithALockedGroupDrawsAsWithoutAndKeepsTheGroup) {
    for (const char* locked : {"Frame20", "Frame21", "Frame6"}) {
        SCOPED_TRACE(locked);
        // Both rigs start with the same patch and the same fixed source for Randomize, so the lock
        // is the one difference between them and their results can be compared field by field.
        DesignRig free;
        DesignRig held;
        held.design.SetLocked(locked, true);
        const PatchSnapshot before = held.patch();
        free.randomize();
        held.port.clear();
        held.randomize();
        // The oscillator check applies to the Frame21 case, and it reads the port before the next
        // line empties it.
        if (std::string(locked) == "Frame21") ExpectLockedOscillatorUnheard(held, locked);
        ExpectSetAsRecallDoes(held);
        const PatchSnapshot unlocked = free.patch();
        const PatchSnapshot result = held.patch();
        for (const auto& f : kPatchRecordLayout) {
            if (f.rule == Stored::Reserved) continue;
            const std::string name(f.control);
            const bool keeps = OutermostGroupOf(name) == locked;
            // A field outside the group must equal the unlocked rig's result, not merely differ
            // from before. Had the lock skipped a draw, the controls after it would take shifted
            // numbers and fail here.
            EXPECT_EQ(result[f], keeps ? before[f] : unlocked[f]) << name;
        }
        // Compares the next number from each source. If one rig had drawn more often than the
        // other, the two sequences would be out of step, even where the fields above happened to
        // agree.
        EXPECT_EQ(held.randomizeSource.Rnd(), free.randomizeSource.Rnd()) << "as many draws";
    }
}

} // namespace
} // namespace tambrel::testing
