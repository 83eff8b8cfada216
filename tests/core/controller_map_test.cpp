/*
 * Checks which MIDI messages the panel's sound controls send, and that the global envelope and
 * waveform controls are copied into those of the three oscillators before their own message goes
 * out. The fixture's tests change a control, from code or as the user would, and compare
 * rig.take() with an exact list, order included. take() hands over what was sent since the call
 * before it, so a test that first sets up a state calls it once to drop those messages. Other
 * tests hold the controller map and the linking tables against the panel's layout.
 */
#include <gtest/gtest.h>

#include <set>

#include "panel/Layout.h"
#include "sound/ControllerMap.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

// The status byte of a Control Change on the first MIDI channel. The 224 used further down is
// Pitch Bend on the same channel.
constexpr int CC = 176;

// GoogleTest builds a new fixture for each test, so slider positions and sent messages never carry
// over from one to the next.
class ControllerMapTest : public ::testing::Test {
protected:
    Rig rig;
    Slider& slider(const char* name) { return rig.panel.slider(name); }
    CheckBox& box(const char* name) { return rig.panel.checkBox(name); }
};

// The envelope sliders send 127 minus their value: 90 goes out as 37. Controllers 23, 27 and 31
// come from the oscillators' own sliders as the copy changes them, and 10, the global one, goes
// last.
TEST_F(ControllerMapTest, GlobalAttackCopiesIntoTheOscillatorsBeforeItsOwnMessage) {
    slider("sA").setValue(100);
    rig.take();
    slider("sA").userMove(90, SliderInput::Mouse);
    EXPECT_EQ(rig.take(), (Messages{{CC, 23, 37}, {CC, 27, 37}, {CC, 31, 37}, {CC, 10, 37}}));
    for (const char* osc : {"sA1", "sA2", "sA3"})
        EXPECT_EQ(slider(osc).Value(), 90) << osc;
    EXPECT_EQ(slider("sD1").Value(), 0); // each global touches only its own stage
}

// Copying a value that a slider already has is no change, so the oscillators stay silent and only
// 127 - 40 = 87 goes out on the global controller.
TEST_F(ControllerMapTest, GlobalStageSendsOnlyItsOwnMessageWhenTheOscillatorsAlreadyMatch) {
    for (const char* osc : {"sR1", "sR2", "sR3"})
        slider(osc).setValue(40);
    rig.take();
    slider("sR").setValue(40);
    EXPECT_EQ(rig.take(), (Messages{{CC, 13, 87}}));
}

// Each oscillator has four controllers in a row, for attack, decay, sustain and release: 23 to 26,
// 27 to 30 and 31 to 34. The same stage therefore lies 4 higher on the next oscillator, as 24, 28
// and 32 do for decay.
TEST_F(ControllerMapTest, GlobalStagesReachTheirOwnOscillatorControllers) {
    struct Case {
        const char* global;
        int own, osc1, osc2, osc3;
    };
    for (const Case& c : {Case{"sD", 11, 24, 28, 32}, Case{"sS", 12, 25, 29, 33}, Case{"sR", 13, 26, 30, 34}}) {
        slider(c.global).setValue(127); // bottom of the track sends 0
        EXPECT_EQ(rig.take(), (Messages{{CC, c.osc1, 0}, {CC, c.osc2, 0}, {CC, c.osc3, 0}, {CC, c.own, 0}}))
            << c.global;
    }
}

// Resonance, detune and depth go out as they are, envelope stages as 127 minus the value: sFR at
// 64 sends 63. The cutoff has 14 bits, sent low 7 bits first: 200 is 1 * 128 + 72, hence 72, 1.
// Each row has to change its slider, since a value set again sends nothing.
TEST_F(ControllerMapTest, PlainSlidersSendTheirRuleOnEveryChange) {
    struct Case {
        const char* slider;
        int value;
        ShortMessage sent;
    };
    const Case cases[] = {
        {"sResonance", 127, {CC, 14, 127}},  {"sDetune2", 127, {CC, 15, 127}}, {"sDetune3", 127, {CC, 16, 127}},
        {"sFA", 127, {CC, 17, 0}},           {"sFD", 0, {CC, 18, 127}},        {"sFR", 64, {CC, 20, 63}},
        {"sFDepth", 127, {CC, 21, 127}},     {"sA1", 127, {CC, 23, 0}},        {"sS2", 1, {CC, 29, 126}},
        {"sR3", 127, {CC, 34, 0}},           {"sCutoff", 200, {224, 72, 1}},   {"sCutoff", 8192, {224, 0, 64}},
        {"sCutoff", 16383, {224, 127, 127}}, {"sCutoff", 0, {224, 0, 0}},
    };
    for (const auto& c : cases) {
        slider(c.slider).setValue(c.value);
        EXPECT_EQ(rig.take(), Messages{c.sent}) << c.slider << " at " << c.value;
    }
}

// One controller carries all four waveform boxes of a group as bits: Triangle 1, Saw 2, Square 4,
// Noise 8.
TEST_F(ControllerMapTest, GlobalSawFromAllClearSendsEachOscillatorThenTheGlobal) {
    box("cSaw").userToggle();
    EXPECT_EQ(rig.take(), (Messages{{CC, 37, 2}, {CC, 38, 2}, {CC, 39, 2}, {CC, 36, 2}}));
    for (const char* osc : {"cSaw1", "cSaw2", "cSaw3"})
        EXPECT_EQ(box(osc).Value(), 1) << osc;
}

// The copy goes waveform by waveform, and across the oscillators within each. Oscillator 2 starts
// at 9 (Triangle and Noise) and the global boxes now make 6 (Saw and Square). Triangle off gives
// 8, Saw on gives 10, Square on gives 6, 14 and 6 for the three oscillators, Noise off brings
// oscillator 2 to 6, and the global 6 ends it. Boxes that already match send nothing, so a
// different copy order would show up here.
TEST_F(ControllerMapTest, GlobalWaveformReplacesAnOscillatorSetByHandInCopyOrder) {
    box("cSaw").setValue(1);
    box("cTri2").setValue(1); // oscillator 2 by hand: Triangle and Noise
    box("cSaw2").setValue(0);
    box("cNoise2").setValue(1);
    rig.take();
    box("cSquare").userToggle();
    EXPECT_EQ(rig.take(),
              (Messages{{CC, 38, 8}, {CC, 38, 10}, {CC, 37, 6}, {CC, 38, 14}, {CC, 39, 6}, {CC, 38, 6}, {CC, 36, 6}}));
}

TEST_F(ControllerMapTest, UncheckingTheLastGlobalBoxClearsTheOscillators) {
    box("cNoise").setValue(1);
    rig.take();
    box("cNoise").userToggle();
    EXPECT_EQ(rig.take(), (Messages{{CC, 37, 0}, {CC, 38, 0}, {CC, 39, 0}, {CC, 36, 0}}));
}

// Going from 0 to 2 is still a change, so every copied box sends its mask again, with the Triangle
// bit left clear: Saw alone, 2. In the same way cHP at 3 adds no bit, and controller 40 keeps the
// 1 of cLP.
TEST_F(ControllerMapTest, AStateThatIsNeitherZeroNorOneCountsAsClearAndIsCopiedUnchanged) {
    box("cSaw").setValue(1);
    rig.take();
    box("cTri").setValue(2);
    EXPECT_EQ(rig.take(), (Messages{{CC, 37, 2}, {CC, 38, 2}, {CC, 39, 2}, {CC, 36, 2}}));
    for (const char* osc : {"cTri1", "cTri2", "cTri3"})
        EXPECT_EQ(box(osc).Value(), 2) << osc;
    box("cReverse").setValue(2);
    box("cHP").setValue(3);
    EXPECT_EQ(rig.take(), (Messages{{CC, 22, 0}, {CC, 40, 1}}));
}

// The bits are cLP 1, cBP 2 and cHP 4, and cLP starts out checked. The clicks give 0, 2, 2 + 4 =
// 6, 7 and, with cBP cleared again, 5.
TEST_F(ControllerMapTest, FilterTypeBoxesAreIndependentBits) {
    box("cLP").userToggle(); // the only checked box cleared
    box("cBP").userToggle();
    box("cHP").userToggle();
    box("cLP").userToggle();
    box("cBP").userToggle();
    EXPECT_EQ(rig.take(), (Messages{{CC, 40, 0}, {CC, 40, 2}, {CC, 40, 6}, {CC, 40, 7}, {CC, 40, 5}}));
}

TEST_F(ControllerMapTest, InverseCvSendsOnOff) {
    box("cReverse").userToggle();
    box("cReverse").userToggle();
    EXPECT_EQ(rig.take(), (Messages{{CC, 22, 127}, {CC, 22, 0}}));
}

// Square gives 4, and Triangle on the same oscillator adds 1 to make 5. The Noise of oscillator 1
// goes to its own controller, 37, as 8.
TEST_F(ControllerMapTest, OscillatorBoxSendsOnlyItsOwnOscillatorsMask) {
    box("cSquare3").userToggle();
    box("cTri3").setValue(1);
    box("cNoise1").setValue(1);
    EXPECT_EQ(rig.take(), (Messages{{CC, 39, 4}, {CC, 39, 5}, {CC, 37, 8}}));
    EXPECT_EQ(box("cSquare").Value(), 0); // links run one way only
}

// sVolume and sFS send on a mouse click, even when the value stays, and stay silent when set from
// code; they also send when the keys or the wheel move them.
TEST_F(ControllerMapTest, ClickOnlySliders) {
    struct Case {
        const char* name;
        int controller;
        bool inverted;
    };
    for (const Case& c : {Case{"sVolume", 41, false}, Case{"sFS", 19, true}}) {
        auto& s = slider(c.name);
        // sFS sends its value inverted, so 119 goes out as 8; sVolume sends it as it is.
        auto value = [&](int v) { return c.inverted ? 127 - v : v; };
        s.setValue(127);
        EXPECT_TRUE(rig.take().empty()) << c.name;
        s.userClick();
        EXPECT_EQ(rig.take(), (Messages{{CC, c.controller, value(127)}})) << c.name;
        s.userMove(119, SliderInput::Mouse); // a press on the track: the release sends
        EXPECT_TRUE(rig.take().empty()) << c.name;
        s.userClick();
        EXPECT_EQ(rig.take(), (Messages{{CC, c.controller, value(119)}})) << c.name;
        // Keys and the wheel never raise a click, so the move itself has to send, or the new value
        // would not go out.
        s.userMove(118, SliderInput::KeysOrWheel);
        EXPECT_EQ(rig.take(), (Messages{{CC, c.controller, value(118)}})) << c.name;
    }
}

TEST(ControllerMap, EveryRowNamesASoundControlAndAControllerInRange) {
    Panel panel;
    std::set<std::string_view> controls;
    for (const auto& row : ControllerMap()) {
        // insert() reports false for a name that is already there, so a control listed twice fails
        // here.
        EXPECT_TRUE(controls.insert(row.control).second) << row.control;
        EXPECT_NE(panel.control(std::string(row.control)), nullptr) << row.control;
        if (row.status == 176) {
            EXPECT_GE(row.controller, 10);
            EXPECT_LE(row.controller, 41);
            // 35 is the one number between 10 and 41 that no control uses.
            EXPECT_NE(row.controller, 35);
        } else {
            EXPECT_EQ(row.status, 224);
            EXPECT_EQ(row.control, "sCutoff");
        }
    }
    // There are more controls than controllers because the boxes of one mask share a number: 16
    // waveform boxes share 36 to 39, and three filter boxes share 40.
    EXPECT_EQ(controls.size(), 46u);
    EXPECT_FALSE(controls.count("sSeqSpeed"));
    EXPECT_FALSE(controls.count("cHold"));
}

// The linking tables name their controls outright; each name must be the layout's control of the
// right kind, in the right group and with the right caption, so a table cannot drift from the window.
TEST(ControllerMap, LinkTablesNameTheLayoutsControls) {
    // In the order of kWaveformGroups: g picks the frame and the group together, and is also the
    // index each row of the map must carry.
    const char* frames[] = {"Frame25", "Frame2", "Frame24", "Frame23"};
    for (int g = 0; g < 4; ++g) {
        const auto& group = kWaveformGroups[g];
        const std::pair<std::string_view, const char*> boxes[] = {
            {group.tri, "Triangle"}, {group.saw, "Saw"}, {group.square, "Square"}, {group.noise, "Noise"}};
        for (const auto& [box, caption] : boxes) {
            const auto& row = LayoutOf(std::string(box));
            EXPECT_EQ(row.kind, ControlKind::CheckBox) << box;
            EXPECT_EQ(row.parent, frames[g]) << box;
            EXPECT_EQ(row.caption, caption) << box;
            EXPECT_EQ(ControllerRowOf(box).waveformGroup, g) << box;
        }
    }
    // In oscillator order, matching the index into link.oscillators.
    const char* envelopes[] = {"Frame17", "Frame18", "Frame19"};
    for (const auto& link : kEnvelopeLinks) {
        EXPECT_EQ(LayoutOf(std::string(link.global)).parent, "Frame1") << link.global;
        EXPECT_EQ(ControllerRowOf(link.global).link, Link::GlobalEnvelope);
        for (int n = 0; n < 3; ++n) {
            const auto& row = LayoutOf(std::string(link.oscillators[n]));
            EXPECT_EQ(row.kind, ControlKind::Slider);
            EXPECT_EQ(row.parent, envelopes[n]) << link.oscillators[n];
            // The same stage: the oscillators' sliders stand where the global one stands in its group.
            EXPECT_EQ(row.place, LayoutOf(std::string(link.global)).place) << link.oscillators[n];
        }
    }
}

// The messages are read once, after all three changes, so one sent by any of these controls fails
// the test.
TEST(ControllerMap, SequencerSpeedNoteHoldAndNoteOffsetSendNothing) {
    Rig rig;
    rig.panel.slider("sSeqSpeed").setValue(20);
    rig.panel.checkBox("cHold").userToggle();
    rig.panel.textBox("tNoteOffset").setText("60");
    EXPECT_TRUE(rig.sent().empty());
}

} // namespace
} // namespace tambrel::testing
