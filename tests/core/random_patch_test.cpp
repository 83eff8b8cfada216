#include <gtest/gtest.h>

#include <deque>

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

// What the whole-patch transmission sends for the panel as it stands.
Messages WholePatchOf(const Panel& panel) {
    RecordingPort port;
    Midi midi(port);
    SendAllParameters(panel, midi);
    return port.messages();
}

TEST(RandomPatch, TakesFortyOneDrawsAndKeepsEveryValueInsideItsRange) {
    Rig rig;
    for (const char* noise : {"cNoise", "cNoise1", "cNoise2", "cNoise3"})
        rig.panel.checkBox(noise).setValue(1);
    ScriptedRandom almostOne({}, 0.99999999999);
    RandomPatch(rig.panel, almostOne);
    EXPECT_EQ(almostOne.draws, 41);
    for (const auto& step : kRandomPatchOrder) {
        const std::string name(step.control);
        switch (step.draw) {
        case Draw::Slider:
            EXPECT_EQ(rig.panel.slider(name).Value(), 127) << name;
            break;
        case Draw::Cutoff:
            EXPECT_EQ(rig.panel.slider(name).Value(), 16382) << name;
            break; // never 16383
        case Draw::Box:
            EXPECT_EQ(rig.panel.checkBox(name).Value(), 1) << name;
            break;
        case Draw::Clear:
            EXPECT_EQ(rig.panel.checkBox(name).Value(), 0) << name;
            break; // Noise never checked
        }
    }
    ScriptedRandom zero({}, 0.0);
    RandomPatch(rig.panel, zero);
    EXPECT_EQ(rig.panel.slider("sA").Value(), 0);
    EXPECT_EQ(rig.panel.checkBox("cLP").Value(), 0);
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
