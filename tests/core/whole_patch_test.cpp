/*
 * Checks the transmission of a whole panel as MIDI messages: which 32 go out, in which order, and
 * how control values become data bytes. Each test builds its own rig, sets controls on its panel,
 * and compares what the rig collected with literal messages. Collected messages stay until taken,
 * so a test has to empty the rig before the part it measures.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sound/WholePatch.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

// Control Change on the first MIDI channel. The 224 used below is Pitch Bend, which carries a
// 14-bit value as two data bytes, low seven bits first.
constexpr int CC = 176;

Messages WholePatch(Rig& rig) {
    // Drops whatever was collected while the panel was being set up, so the result holds this
    // transmission alone.
    rig.take();
    SendAllParameters(rig.panel, rig.tambrel.midi);
    return rig.take();
}

TEST(SendAllParameters, AFreshPanelGoesOutAsThe32MessagesInTheirOrder) {
    Rig rig;
    Messages expected{{CC, 10, 127}, {CC, 11, 127}, {CC, 12, 127}, {CC, 13, 127}};
    // Both ends count: 23 to 34 gives twelve messages, which with the four before and the sixteen
    // after makes 32.
    for (int controller = 23; controller <= 34; ++controller)
        expected.push_back({CC, controller, 127});
    expected.insert(expected.end(), {{CC, 41, 0},
                                     {CC, 40, 1},
                                     {CC, 15, 0},
                                     {CC, 16, 0},
                                     {CC, 36, 0},
                                     {CC, 37, 0},
                                     {CC, 38, 0},
                                     {CC, 39, 0},
                                     {CC, 14, 0},
                                     {224, 0, 0},
                                     {CC, 17, 126},
                                     {CC, 18, 126},
                                     {CC, 19, 127},
                                     {CC, 20, 126},
                                     {CC, 21, 1},
                                     {CC, 22, 0}});
    EXPECT_EQ(WholePatch(rig), expected);
    EXPECT_EQ(WholePatch(rig), expected); // the same again on an unchanged panel
}

TEST(SendAllParameters, EachMessageFollowsItsControlAndRaisesNoHandler) {
    struct Case {
        const char* what;
        std::function<void(Panel&)> set;
        std::size_t position; // 1-based, as the transmission counts
        ShortMessage expected;
    };
    const Case cases[] = {
        // Direct, like the slider's own handler and the stored patch.
        {"resonance 100", [](Panel& p) { p.slider("sResonance").setValue(100); }, 25, {CC, 14, 100}},
        {"cutoff 200", [](Panel& p) { p.slider("sCutoff").setValue(200); }, 26, {224, 72, 1}},
        {"cutoff 16383", [](Panel& p) { p.slider("sCutoff").setValue(16383); }, 26, {224, 127, 127}},
        {"no filter type", [](Panel& p) { p.checkBox("cLP").setValue(0); }, 18, {CC, 40, 0}},
        {"all filter types",
         [](Panel& p) {
             for (const char* b : {"cLP", "cHP", "cBP"})
                 p.checkBox(b).setValue(1);
         },
         18,
         {CC, 40, 7}},
        {"volume 127", [](Panel& p) { p.slider("sVolume").setValue(127); }, 17, {CC, 41, 127}},
        {"sustain at the bottom", [](Panel& p) { p.slider("sFS").setValue(127); }, 29, {CC, 19, 0}},
        {"oscillator 2 Saw and Noise",
         [](Panel& p) {
             // The boxes add up as bits: Saw gives 2 and Noise 8, together 10.
             p.checkBox("cSaw2").setValue(1);
             p.checkBox("cNoise2").setValue(1);
         },
         23,
         {CC, 38, 10}},
        {"a box neither clear nor checked",
         [](Panel& p) {
             // The expected 2 is Saw's bit, not this box's value: a box counts only when it is
             // exactly 1.
             p.checkBox("cSquare").setValue(2);
             p.checkBox("cSaw").setValue(1);
         },
         21,
         {CC, 36, 2}},
        {"Inverse CV neither clear nor checked", [](Panel& p) { p.checkBox("cReverse").setValue(2); }, 32, {CC, 22, 0}},
        {"Inverse CV checked", [](Panel& p) { p.checkBox("cReverse").setValue(1); }, 32, {CC, 22, 127}},
        {"release of oscillator 3", [](Panel& p) { p.slider("sR3").setValue(27); }, 16, {CC, 34, 100}},
    };
    for (const auto& c : cases) {
        // A new rig per case, so that no setting carries over into the next one.
        Rig rig;
        c.set(rig.panel);
        const auto messages = WholePatch(rig);
        // A handler that also sent something would push the count past 32. Stopping here also
        // keeps the index below within range.
        ASSERT_EQ(messages.size(), 32u) << c.what;
        EXPECT_EQ(messages[c.position - 1], c.expected) << c.what;
    }
}

TEST(SendAllParameters, ResonanceGoesOutAsTheSliderItselfSendsIt) {
    Rig rig;
    rig.panel.slider("sResonance").userMove(100, SliderInput::Mouse);
    const auto own = rig.take();
    EXPECT_EQ(own, (Messages{{CC, 14, 100}}));
    // Index 24 is the 25th message, the resonance one; the slider still stands at 100 from the
    // move.
    EXPECT_EQ(WholePatch(rig)[24], own[0]);
}

} // namespace
} // namespace tambrel::testing
