#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "panel/Layout.h"
#include "sound/RandomPatch.h"
#include "sound/WholePatch.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

constexpr int CC = 176;

// Hands out the numbers it was given, then `rest` for ever; counts the draws.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<double> numbers, double rest = 0.0)
        : numbers_(std::move(numbers)), rest_(rest) {}
    double Rnd() override {
        ++draws;
        if (numbers_.empty()) return rest_;
        const double r = numbers_.front();
        numbers_.pop_front();
        return r;
    }
    int draws = 0;

private:
    std::deque<double> numbers_;
    double rest_;
};

constexpr double kNoDraw = -1.0;

struct RandomStep {
    const char* control;
    double r;  // the number drawn for it, kNoDraw for the cleared "Noise" boxes
    int value; // what the control holds after the patch
};

// Every control a random patch sets, in the order it is set, with a different number for each
// draw. Sliders take the integer part of r x 128, the cutoff that of r x 16383 and the boxes that
// of r x 2: the fractions of .75 tell truncation from rounding, 0.99999 on the cutoff gives 16382
// where a scale of 16384 would give its top value, and 0.5 checks a box where "r > 0.5" would not.
constexpr RandomStep kPatch[] = {
    {"sA", 0.7949, 101},
    {"sD", 0.2949, 37},
    {"sS", 0.5059, 64},
    {"sR", 0.0996, 12},
    {"sA1", 0.1855, 23},
    {"sD1", 0.6934, 88},
    {"sS1", 0.0449, 5},
    {"sR1", 0.9355, 119},
    {"sA2", 0.3652, 46},
    {"sD2", 0.5605, 71},
    {"sS2", 0.0215, 2},
    {"sR2", 0.7324, 93},
    {"sA3", 0.459, 58},
    {"sD3", 0.8652, 110},
    {"sS3", 0.2324, 29},
    {"sR3", 0.6309, 80},
    {"sDetune2", 0.9902, 126},
    {"sDetune3", 0.0762, 9},
    {"sFA", 0.999995, 127},
    {"sFD", 0.3262, 41},
    {"sFS", 0.5996, 76},
    {"sFR", 0.1465, 18},
    {"sFDepth", 0.7793, 99},
    {"sResonance", 0.0293, 3},
    {"sCutoff", 0.99999, 16382},
    {"cReverse", 0.73, 1},
    {"cLP", 0.49999, 0},
    {"cHP", 0.5, 1},
    {"cBP", 0.02, 0},
    {"cTri", 0.61, 1},
    {"cSaw", 0.0, 0},
    {"cSquare", 0.97, 1},
    {"cNoise", kNoDraw, 0},
    {"cTri1", 0.31, 0},
    {"cSaw1", 0.84, 1},
    {"cSquare1", 0.44, 0},
    {"cNoise1", kNoDraw, 0},
    {"cTri2", 0.12, 0},
    {"cSaw2", 0.56, 1},
    {"cSquare2", 0.38, 0},
    {"cNoise2", kNoDraw, 0},
    {"cTri3", 0.91, 1},
    {"cSaw3", 0.27, 0},
    {"cSquare3", 0.66, 1},
    {"cNoise3", kNoDraw, 0},
};

bool IsBox(const char* control) { return LayoutOf(control).kind == ControlKind::CheckBox; }

int ValueOf(const Panel& panel, const std::string& control) {
    return IsBox(control.c_str()) ? panel.checkBox(control).Value() : panel.slider(control).Value();
}

// The numbers of kPatch in the order they are drawn; `boxDraw(n)`, where given, replaces the
// number of the n-th box drawn.
std::deque<double> DrawsOf(const std::function<double(int)>& boxDraw = nullptr) {
    std::deque<double> draws;
    int box = 0;
    for (const auto& step : kPatch) {
        if (step.r == kNoDraw) continue;
        draws.push_back(boxDraw && IsBox(step.control) ? boxDraw(box++) : step.r);
    }
    return draws;
}

TEST(RandomPatch, EveryControlEndsWithItsOwnDrawAndNothingElseChanges) {
    Rig rig;
    // Every box starts opposite to where the patch leaves it (the globals first, as their Click
    // copies into the oscillators), so a box the patch skipped would show; the sliders all start
    // at 0 or 1, which no draw gives.
    for (const auto& step : kPatch)
        if (IsBox(step.control)) rig.panel.checkBox(step.control).setValue(1 - step.value);
    rig.panel.slider("sVolume").setValue(77);
    rig.panel.slider("sSeqSpeed").setValue(12);
    rig.panel.textBox("tNoteOffset").setText("36");
    rig.panel.checkBox("cHold").setValue(1);
    rig.panel.option("oRun").select();
    std::map<std::string, int> untouched; // every other slider and box, as it stands
    for (const auto& row : Layout())
        if (row.kind == ControlKind::Slider || row.kind == ControlKind::CheckBox)
            untouched[row.name] = ValueOf(rig.panel, row.name);
    for (const auto& step : kPatch)
        untouched.erase(step.control);
    ASSERT_EQ(untouched.size(), 3u); // sVolume, sSeqSpeed, cHold

    ScriptedRandom random(DrawsOf());
    RandomPatch(rig.panel, random);
    EXPECT_EQ(random.draws, 41);
    int draw = 0;
    for (const auto& step : kPatch) {
        const bool drawn = step.r != kNoDraw;
        draw += drawn;
        EXPECT_EQ(ValueOf(rig.panel, step.control), step.value)
            << step.control << (drawn ? " (draw " + std::to_string(draw) + ")" : " (cleared)");
    }
    for (const auto& [control, value] : untouched)
        EXPECT_EQ(ValueOf(rig.panel, control), value) << control;
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "36");
    EXPECT_TRUE(rig.panel.option("oRun").Value());
    EXPECT_FALSE(rig.panel.option("oIdle").Value());
    EXPECT_FALSE(rig.panel.option("oLearn").Value());
}

// Boxes can only show 0 or 1, so one patch cannot tell two boxes with the same draw apart. Four
// patches in a row, where the n-th box draws the bits of n, give each of the sixteen boxes its own
// pattern.
TEST(RandomPatch, EveryBoxTakesItsOwnDraw) {
    Rig rig;
    std::map<std::string, int> patterns;
    for (int bit = 0; bit < 4; ++bit) {
        ScriptedRandom random(DrawsOf([bit](int box) { return (box >> bit) & 1 ? 0.75 : 0.25; }));
        RandomPatch(rig.panel, random);
        for (const auto& step : kPatch)
            if (step.r != kNoDraw && IsBox(step.control))
                patterns[step.control] |= rig.panel.checkBox(step.control).Value() << bit;
    }
    int box = 0;
    for (const auto& step : kPatch)
        if (step.r != kNoDraw && IsBox(step.control)) {
            EXPECT_EQ(patterns[step.control], box) << step.control;
            ++box;
        }
    EXPECT_EQ(box, 16);
}

TEST(RandomPatch, OscillatorsEndWithTheirOwnDrawsAfterTheGlobalCopy) {
    Rig rig;
    // sA draws 100; sD, sS, sR draw 0 (unchanged); sA1, sA2, sA3 draw 10, 100 and 20.
    ScriptedRandom random({100 / 128.0, 0, 0, 0, 10 / 128.0, 0, 0, 0, 100 / 128.0, 0, 0, 0, 20 / 128.0});
    RandomPatch(rig.panel, random);
    const auto sent = rig.take();
    const Messages start{{CC, 23, 27},  {CC, 27, 27}, {CC, 31, 27}, {CC, 10, 27}, // the global copy
                         {CC, 23, 117}, {CC, 31, 107}};                           // sA1 and sA3 differ
    ASSERT_GE(sent.size(), start.size());
    EXPECT_EQ(Messages(sent.begin(), sent.begin() + 6), start);
    EXPECT_EQ(rig.panel.slider("sA1").Value(), 10);
    EXPECT_EQ(rig.panel.slider("sA2").Value(), 100);
    EXPECT_EQ(rig.panel.slider("sA3").Value(), 20);
}

TEST(Randomize, SendsTheChangedControlsThenExactlyTheWholePatch) {
    Rig rig;
    Rig twin; // the same patch set without the button, to tell what the changes alone send
    FixedSeedRandom random;
    RandomPatch(twin.panel, random);
    const auto changes = twin.take();

    rig.panel.button("Command1").userClick();
    const auto sent = rig.take();
    ASSERT_EQ(sent.size(), changes.size() + 32);
    EXPECT_EQ(Messages(sent.begin(), sent.end() - 32), changes);
    EXPECT_EQ(Messages(sent.end() - 32, sent.end()), WholePatchOf(rig.panel));
    // sFS sends only in the transmission; the Click-only slider never sends from code.
    for (auto it = sent.begin(); it != sent.end() - 32; ++it)
        EXPECT_NE(it->byte1, 19);
    EXPECT_EQ(rig.platform.eventRuns, 2);
}

TEST(Randomize, LeavesVolumeKeyboardSequencerAndMemoriesAlone) {
    Rig rig;
    rig.panel.slider("sVolume").setValue(77);
    rig.panel.slider("sSeqSpeed").setValue(12);
    rig.panel.textBox("tNoteOffset").setText("36");
    rig.panel.checkBox("cHold").setValue(1);
    rig.panel.option("oRun").select();
    for (int press = 0; press < 5; ++press)
        rig.panel.button("Command1").userClick();
    EXPECT_EQ(rig.panel.slider("sVolume").Value(), 77);
    EXPECT_EQ(rig.panel.slider("sSeqSpeed").Value(), 12);
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "36");
    EXPECT_EQ(rig.panel.checkBox("cHold").Value(), 1);
    EXPECT_TRUE(rig.panel.option("oRun").Value());
    EXPECT_EQ(rig.panel.label("lStep").Caption(), "1");
}

TEST(Randomize, PressesAfterAFreshStartGiveTheSamePatchesEveryTime) {
    auto threePresses = [] {
        Rig rig;
        std::vector<Messages> patches;
        for (int press = 0; press < 3; ++press) {
            rig.panel.button("Command1").userClick();
            patches.push_back(rig.take());
        }
        return patches;
    };
    const auto first = threePresses();
    EXPECT_EQ(threePresses(), first);
    EXPECT_NE(first[0], first[1]);

    // The generator's numbers are pinned, so a patch found on one machine is the same on every
    // other: the first press gives these values (checked against an independent Mersenne Twister).
    Rig rig;
    rig.panel.button("Command1").userClick();
    struct Pinned {
        const char* slider;
        int value;
    };
    for (const Pinned& p :
         {Pinned{"sA", 104}, Pinned{"sD", 17}, Pinned{"sS", 115}, Pinned{"sR", 106}, Pinned{"sCutoff", 15681}})
        EXPECT_EQ(rig.panel.slider(p.slider).Value(), p.value) << p.slider;
}

TEST(Randomize, EventsArrivingAtThePendingPointsRunBetweenPatchAndTransmission) {
    Rig rig;
    std::size_t sentBeforeAction = 0;
    rig.platform.whenEventsRun([&] {
        sentBeforeAction = rig.port.sent.size();
        rig.panel.slider("sVolume").userClick(); // a click on the volume slider arrives meanwhile
    });
    rig.panel.button("Command1").userClick();
    const auto sent = rig.take();
    ASSERT_GT(sentBeforeAction, 0u);
    ASSERT_EQ(sent.size(), sentBeforeAction + 1 + 32);
    EXPECT_EQ(sent[sentBeforeAction], (ShortMessage{CC, 41, 0}));
    EXPECT_EQ(Messages(sent.end() - 32, sent.end()), WholePatchOf(rig.panel));
}

} // namespace
} // namespace tambrel::testing
