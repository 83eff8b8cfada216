#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/Rig.h"

namespace tambrel::testing {
namespace {

constexpr int On = 144;
constexpr int Off = 128;
constexpr int kRestKey = 0;
constexpr int kLowestKey = 1000;
constexpr int kLeft = 1;
constexpr int kRight = 2;

struct KeyboardTest : ::testing::Test {
    void play(int index) {
        keys().userMouseDown(index);
        keys().userMouseUp(index);
    }
    ButtonArray& keys() { return rig.panel.buttonArray("kKey"); }
    void setOffset(const std::string& text) { rig.panel.textBox("tNoteOffset").setText(text); }
    void setHold(int state) { rig.panel.checkBox("cHold").setValue(state); }

    Rig rig;
};

TEST_F(KeyboardTest, EachKeySoundsItsPlaceAboveTheNoteOffsetOnPressAndStopsOnRelease) {
    struct Case {
        int index;
        int note;
    };
    const Case cases[] = {{1000, 48}, {1001, 49}, {1012, 60}, {1071, 119}, {1072, 120}};
    for (const auto& c : cases) {
        keys().userMouseDown(c.index);
        EXPECT_EQ(rig.take(), (Messages{{On, c.note, 64}})) << c.index;
        keys().userMouseUp(c.index);
        EXPECT_EQ(rig.take(), (Messages{{Off, c.note, 64}})) << c.index;
    }
}

TEST_F(KeyboardTest, RestKeySendsNothingAndOutsideLearnChangesNothing) {
    for (const char* mode : {"oIdle", "oRun", "oLearn"}) {
        rig.panel.option(mode).userClick();
        play(kRestKey);
        EXPECT_TRUE(rig.take().empty()) << mode;
    }
    // Only the press in Learn mode entered it, as a rest on step 1.
    EXPECT_EQ(rig.tambrel.sequencer.SeqStep(), 2);
    EXPECT_EQ(rig.tambrel.sequencer.SeqNotes(1), kRestKey - kLowestKey);
    EXPECT_EQ(rig.tambrel.sequencer.SeqNotes(2), std::nullopt);
}

TEST_F(KeyboardTest, PianoKeyInRunPlaysAndLeavesTheSequenceAlone) {
    rig.panel.option("oRun").userClick();
    play(1012);
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.tambrel.sequencer.SeqStep(), 1);
    EXPECT_EQ(rig.tambrel.sequencer.SeqNotes(1), std::nullopt);
}

TEST_F(KeyboardTest, NoteOffsetFollowsEveryChangeOfItsText) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* text;
        std::int32_t offset;
    };
    const Case cases[] = {
        {"", 0},       {"abc", 0},  {"60", 60},     {"6 0", 60},    {"12.5", 12}, {"13.5", 14}, {"-12", -12},
        {"48abc", 48}, {"1E1", 10}, {"1e10", kMax}, {"-3e9", kMin}, {"4", 4},     {"48", 48},
    };
    EXPECT_EQ(rig.tambrel.keyboard.NoteOffset(), 48); // the text the panel starts with
    for (const auto& c : cases) {
        setOffset(c.text);
        EXPECT_EQ(rig.tambrel.keyboard.NoteOffset(), c.offset) << '"' << c.text << '"';
    }
    setOffset("13.5");
    play(kLowestKey);
    EXPECT_EQ(rig.take(), (Messages{{On, 14, 64}, {Off, 14, 64}}));
}

// A note number outside 0..127 would reach the synthesizer as a status byte, or, cut to 16 bits,
// as a different note: such a press and its release send nothing at all.
TEST_F(KeyboardTest, NotesOutsideTheMidiRangeAreNotSentNorTurnedOff) {
    struct Case {
        const char* offset;
        int index;
        int note; // -1: nothing is sent
    };
    const Case cases[] = {
        {"-1", 1000, -1},    {"-1", 1001, 0},      {"56", 1072, -1},         {"56", 1071, 127},
        {"65584", 1000, -1}, {"-65536", 1072, -1}, {"2147483647", 1072, -1}, {"-2147483648", 1000, -1},
    };
    for (const auto& c : cases) {
        setOffset(c.offset);
        play(c.index);
        const Messages expected = c.note < 0 ? Messages{} : Messages{{On, c.note, 64}, {Off, c.note, 64}};
        EXPECT_EQ(rig.take(), expected) << c.offset << " key " << c.index;
    }
}

TEST_F(KeyboardTest, NoteHoldKeepsTheNoteUntilAReleaseWithHoldClear) {
    setHold(1);
    play(kLowestKey);
    setOffset("60");
    setHold(0);
    play(kLowestKey);
    EXPECT_EQ(rig.take(), (Messages{{On, 48, 64}, {On, 60, 64}, {Off, 60, 64}})); // 48 goes on sounding

    setHold(2); // counts as clear
    play(kLowestKey);
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
}

// The Note Off carries its Note On's number, whatever the Note Offset became while the key was
// down; otherwise the first note would sound for good.
TEST_F(KeyboardTest, ReleaseTurnsOffTheNoteThatItsPressTurnedOn) {
    keys().userMouseDown(kLowestKey);
    setOffset("60");
    keys().userMouseUp(kLowestKey);
    EXPECT_EQ(rig.take(), (Messages{{On, 48, 64}, {Off, 48, 64}}));

    // Two mouse buttons on one key: each release ends the press of its own button.
    keys().userMouseDown(kLowestKey, kLeft);
    setOffset("72");
    keys().userMouseDown(kLowestKey, kRight);
    keys().userMouseUp(kLowestKey, kRight);
    keys().userMouseUp(kLowestKey, kLeft);
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {On, 72, 64}, {Off, 72, 64}, {Off, 60, 64}}));

    // A press that sounded nothing releases nothing, even if the offset is fine by then.
    setOffset("200");
    keys().userMouseDown(kLowestKey);
    setOffset("48");
    keys().userMouseUp(kLowestKey);
    EXPECT_TRUE(rig.take().empty());

    // A release with "Note Hold" checked ends its press without a Note Off.
    keys().userMouseDown(1001);
    setHold(1);
    keys().userMouseUp(1001);
    setHold(0);
    keys().userMouseUp(1001);
    EXPECT_EQ(rig.take(), (Messages{{On, 49, 64}}));
}

// A release that never came (the mouse was taken away) must not leave the key's record behind:
// otherwise a later release would end the stale press's note and leave its own one sounding.
TEST_F(KeyboardTest, APressWhoseReleaseWasLostEndsBeforeTheButtonPlaysAgain) {
    keys().userMouseDown(kLowestKey); // its release is lost
    setOffset("60");
    play(kLowestKey);
    keys().userMouseDown(1001); // lost again, on another key
    play(1002);
    EXPECT_EQ(rig.take(), (Messages{{On, 48, 64},
                                    {Off, 48, 64},
                                    {On, 60, 64},
                                    {Off, 60, 64},
                                    {On, 61, 64},
                                    {Off, 61, 64},
                                    {On, 62, 64},
                                    {Off, 62, 64}}));

    // Only the button's own key releases its press; a release elsewhere or of another button
    // ends nothing, and neither does a second release.
    keys().userMouseDown(1012, kRight);
    keys().userMouseUp(1013, kRight);
    keys().userMouseUp(1012, kLeft);
    EXPECT_EQ(rig.take(), (Messages{{On, 72, 64}}));
    keys().userMouseUp(1012, kRight);
    keys().userMouseUp(1012, kRight);
    EXPECT_EQ(rig.take(), (Messages{{Off, 72, 64}}));

    // The lost release respects "Note Hold" like any release.
    setHold(1);
    keys().userMouseDown(kLowestKey);
    keys().userMouseDown(kLowestKey);
    setHold(0);
    keys().userMouseUp(kLowestKey);
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {On, 60, 64}, {Off, 60, 64}}));
}

} // namespace
} // namespace tambrel::testing
