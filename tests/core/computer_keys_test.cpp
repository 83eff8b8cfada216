#include <gtest/gtest.h>

#include <string>

#include "midi/Panic.h"
#include "performance/ComputerKeys.h"
#include "performance/NoteNames.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

constexpr int On = 144;
constexpr int Off = 128;

struct ComputerKeysTest : ::testing::Test {
    ButtonArray& keys() { return rig.panel.buttonArray("kKey"); }
    void tap(char place) {
        computer.press(place, false);
        computer.release(place, false);
    }
    bool sounding(int note) const { return rig.tambrel.keyboard.sounding.sounding(note); }

    Rig rig;
    ComputerKeys computer{rig.panel.buttonArray("kKey")};
};

TEST_F(ComputerKeysTest, BothRowsPlayTheirKeysAndTheOctaveKeysMoveThemWithinTheKeyboard) {
    struct Case {
        const char* octaveKeys; // pressed first
        char place;
        std::optional<int> keyOffset;
    };
    const Case cases[] = {
        {"", 'Z', 24},   {"", 'S', 25},   {"", 'M', 35},    {"", 'Q', 36},   {"", '2', 37},   {"", 'P', 52},
        {"", 'A', {}},   {"", '1', {}},   {"-", 'Z', 12},   {"=", 'P', 64},  {"--", 'Z', 0},  {"---", 'Z', 0},
        {"==", 'P', {}}, {"==", 'I', 72}, {"===", 'Q', 60}, {"-=", 'Q', 36}, {"--", 'M', 11},
    };
    for (const auto& c : cases) {
        ComputerKeys fresh{keys()};
        for (const char* k = c.octaveKeys; *k; ++k)
            fresh.press(*k, false), fresh.release(*k, false);
        EXPECT_EQ(fresh.keyOffsetOf(c.place), c.keyOffset) << c.octaveKeys << " " << c.place;
        if (c.keyOffset) {
            EXPECT_EQ(fresh.placeOf(*c.keyOffset), c.place);
        }
    }
    rig.take();
    tap('Z');
    tap('P');
    EXPECT_EQ(rig.take(), (Messages{{On, 72, 64}, {Off, 72, 64}, {On, 100, 64}, {Off, 100, 64}}));
}

TEST_F(ComputerKeysTest, AutoRepeatPlaysNothingMoreAndHeldKeysSoundTogether) {
    computer.press('Z', false);
    computer.press('Z', true);
    computer.release('Z', true);
    computer.press('Z', true);
    computer.press('Z', false); // a repeat told as a press only, unmarked
    computer.press('C', false);
    computer.press('-', true); // the octave key's repeat does not move the rows again
    EXPECT_EQ(computer.shift(), 0);
    computer.release('Z', false);
    computer.release('C', false);
    EXPECT_EQ(rig.take(), (Messages{{On, 72, 64}, {On, 76, 64}, {Off, 72, 64}, {Off, 76, 64}}));

    // An octave key held: its repeats, marked or not, move the rows once; pressed again, once more.
    computer.press('-', false);
    computer.press('-', false);
    computer.press('-', true);
    EXPECT_EQ(computer.shift(), -12);
    computer.release('-', false);
    computer.press('-', false);
    EXPECT_EQ(computer.shift(), -24);
    computer.releaseAll(); // the panel lost the keys: the next press is a new one
    computer.press('=', false);
    computer.press('=', false);
    EXPECT_EQ(computer.shift(), -12);
}

// A key held while the octave keys move the rows ends the note it began, not the one its place
// plays now; the next press plays at the new octave.
TEST_F(ComputerKeysTest, AKeyHeldAcrossAnOctaveMoveEndsTheNoteItBegan) {
    struct Case {
        const char* moves; // pressed and released while Z is held
        int began;
        int next;
    };
    const Case cases[] = {{"-", 72, 60}, {"=", 72, 84}, {"--", 72, 48}, {"-=", 72, 72}};
    for (const auto& c : cases) {
        ComputerKeys fresh{keys()};
        fresh.press('Z', false);
        for (const char* k = c.moves; *k; ++k)
            fresh.press(*k, false), fresh.release(*k, false);
        fresh.release('Z', false);
        // At its own release: a later press of the same key would end a lost press, too late.
        EXPECT_EQ(rig.take(), (Messages{{On, c.began, 64}, {Off, c.began, 64}})) << c.moves;
        EXPECT_FALSE(rig.tambrel.keyboard.sounding.any()) << c.moves;
        fresh.press('Z', false), fresh.release('Z', false);
        EXPECT_EQ(rig.take(), (Messages{{On, c.next, 64}, {Off, c.next, 64}})) << c.moves;
    }
}

TEST_F(ComputerKeysTest, ReleasingEverythingEndsTheKeysThatAreDownAsTheirKeyUpWould) {
    computer.press('Z', false);
    computer.press('Q', false);
    rig.take();
    computer.releaseAll();
    EXPECT_EQ(rig.take(), (Messages{{Off, 84, 64}, {Off, 72, 64}}));
    computer.release('Z', false); // its key-up, later, finds nothing down
    EXPECT_TRUE(rig.take().empty());

    rig.panel.checkBox("cHold").setValue(1); // Note Hold is respected
    computer.press('X', false);
    computer.releaseAll();
    EXPECT_EQ(rig.take(), (Messages{{On, 74, 64}}));

    computer.press('V', false);
    rig.take();
    rig.panel.checkBox("cHold").setValue(0);
    computer.setPlaying(false); // turned off: what is down is released, nothing more plays
    EXPECT_EQ(rig.take(), (Messages{{Off, 77, 64}}));
    EXPECT_FALSE(computer.press('V', false));
    EXPECT_FALSE(computer.press('=', false));
    EXPECT_TRUE(rig.take().empty());
}

TEST_F(ComputerKeysTest, AKeyPressLearnsAStepAsAMousePressDoes) {
    rig.panel.option("oLearn").userClick();
    tap('Q');
    EXPECT_EQ(rig.tambrel.sequencer.SeqNotes(1), 36);
    EXPECT_EQ(rig.tambrel.sequencer.SeqStep(), 2);
}

// The marks follow what went out, whoever sent it.
TEST_F(ComputerKeysTest, SoundingNotesFollowTheNotesThatWentOut) {
    keys().userMouseDown(1012);
    EXPECT_TRUE(sounding(60));
    keys().userMouseUp(1012);
    EXPECT_FALSE(sounding(60));

    rig.panel.checkBox("cHold").setValue(1); // a held note stays marked after its release
    keys().userMouseDown(1000);
    keys().userMouseUp(1000);
    computer.press('Z', false);
    computer.release('Z', false);
    EXPECT_TRUE(sounding(48));
    EXPECT_TRUE(sounding(72));

    Panic(rig.tambrel.midi); // clears every mark
    EXPECT_FALSE(rig.tambrel.keyboard.sounding.any());

    // A sequencer step: marked from its Note On to its Note Off.
    rig.panel.checkBox("cHold").setValue(0);
    rig.panel.option("oLearn").userClick();
    for (int step = 1; step <= Sequencer::kSteps; ++step)
        tap('Z');
    rig.panel.option("oRun").userClick();
    bool markedInStep = false;
    rig.platform.whenEventsRun([&] { markedInStep = sounding(72); });
    rig.panel.timer().tick();
    EXPECT_TRUE(markedInStep);
    EXPECT_FALSE(sounding(72));
}

TEST(SoundingNotes, NoteOnWithVelocityZeroEndsANoteAndEachChangeIsToldOnce) {
    SoundingNotes notes;
    std::vector<int> told;
    notes.Changed = [&](int note) { told.push_back(note); };
    notes.sent({On, 60, 64});
    notes.sent({On, 60, 64});
    notes.sent({On, 60, 0});
    notes.sent({Off, 61, 64}); // not sounding: nothing changes
    notes.sent({176, 7, 64});
    EXPECT_EQ(told, (std::vector<int>{60, 60}));
}

// The order in which the sounding notes began, each note once: a Note On of a sounding note leaves
// it in its place; a note that ended and began again is the newest.
TEST(SoundingNotes, KeepTheOrderInWhichTheyBegan) {
    SoundingNotes notes;
    for (const ShortMessage m : {ShortMessage{On, 60, 64},
                                 {On, 48, 64},
                                 {On, 60, 64},
                                 {On, 72, 64},
                                 {Off, 48, 64},
                                 {On, 48, 64},
                                 {On, 30, 0},
                                 {On, 72, 64}})
        notes.sent(m);
    EXPECT_EQ(notes.inOrderOfBeginning(), (std::vector<int>{60, 72, 48}));
    notes.sent({176, kAllNotesOff, 0});
    EXPECT_TRUE(notes.inOrderOfBeginning().empty());
}

TEST(NoteNames, NamesCarryTheNoteAndItsNumber) {
    const std::pair<std::int64_t, const char*> names[] = {
        {60, "C4 (60)"},
        {61, "C#4 (61)"},
        {48, "C3 (48)"},
        {0, "C-1 (0)"},
        {127, "G9 (127)"},
        {70, "A#4 (70)"},
        {128, "off the MIDI range (128)"},
        {-1, "off the MIDI range (-1)"},
    };
    for (const auto& [note, name] : names)
        EXPECT_EQ(NoteName(note), name) << note;
    EXPECT_EQ(KeyNoteName(72, std::numeric_limits<std::int32_t>::max()), "off the MIDI range (2147483719)");

    const std::pair<std::int32_t, const char*> ranges[] = {
        {48, "The keys play C3 (48) to C9 (120)"},
        {0, "The keys play C-1 (0) to C5 (72)"},
        {60, "The keys play C4 (60) to G9 (127); the highest 5 keys off the MIDI range"},
        {-72, "The keys play C-1 (0) to C-1 (0); the lowest 72 keys off the MIDI range"},
        {128, "Every key is off the MIDI range"},
    };
    for (const auto& [offset, text] : ranges)
        EXPECT_EQ(KeyRangeText(offset), text) << offset;
}

} // namespace
} // namespace tambrel::testing
