#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "midi/NoteSettling.h"
#include "performance/SoundingNotes.h"
#include "support/MidiBytes.h"

namespace tambrel::testing {
namespace {

using namespace std::chrono_literals;
using S = Settling;

// A line of waiting messages, oldest first, and what a message sent at once makes of each.
TEST(NoteOffSettler, SettlesTheWaitingNoteOffsOfTheNoteSentAtOnceAndNothingElse) {
    struct Case {
        const char* what;
        std::uint32_t atOnce;
        std::vector<std::uint32_t> waiting;
        std::vector<Settling> settled;
    };
    const Case cases[] = {
        {"a Note On sends the waiting Note Off of its note now", PackedNoteOn(60), {PackedNoteOff(60)}, {S::GoesNow}},
        {"a Note Off drops it", PackedNoteOff(60), {PackedNoteOff(60)}, {S::Dropped}},
        {"velocity 0 waiting counts as a Note Off", PackedNoteOn(60), {Packed(0x90, 60, 0)}, {S::GoesNow}},
        {"velocity 0 sent at once counts as a Note Off", Packed(0x90, 60, 0), {PackedNoteOff(60)}, {S::Dropped}},
        {"other notes, channels and kinds wait",
         PackedNoteOn(60),
         {PackedNoteOff(61), PackedNoteOff(60, 1), Packed(0xB0, 60, 64), Packed(0xA0, 60, 64), PackedNoteOff(60)},
         {S::Waits, S::Waits, S::Waits, S::Waits, S::GoesNow}},
        {"a channel other than the first",
         PackedNoteOn(60, 9),
         {PackedNoteOff(60), PackedNoteOff(60, 9)},
         {S::Waits, S::GoesNow}},
        {"a control change sent at once settles nothing", Packed(0xB0, 60, 64), {PackedNoteOff(60)}, {S::Waits}},
        {"a second waiting Note Off of the note would repeat the first",
         PackedNoteOn(60),
         {PackedNoteOff(60), PackedNoteOff(60)},
         {S::GoesNow, S::Dropped}},
        {"a timed Note On of the note ends the settling: the Note Off behind it is its own",
         PackedNoteOn(60),
         {PackedNoteOff(60), PackedNoteOn(60), PackedNoteOff(60)},
         {S::GoesNow, S::Waits, S::Waits}},
        {"a timed Note On ahead of any Note Off",
         PackedNoteOff(60),
         {PackedNoteOn(60), PackedNoteOff(60)},
         {S::Waits, S::Waits}},
    };
    for (const auto& c : cases) {
        NoteOffSettler settler(c.atOnce);
        std::vector<Settling> settled;
        for (const auto waiting : c.waiting)
            settled.push_back(settler.next(waiting));
        EXPECT_EQ(settled, c.settled) << c.what;
    }
}

// The panel's record of what sounds follows the output: a note played while a step's Note Off
// waits sounds until its own Note Off, and Ende's list keeps it.
TEST(SoundingNotes, ANoteSentAtOnceSettlesTheWaitingNoteOffOfItsNote) {
    constexpr int On = 144, Off = 128;
    const MidiClock::time_point start{1s};
    SoundingNotes notes;
    std::vector<int> told;
    notes.Changed = [&](int note) { told.push_back(note); };
    notes.sent({On, 60, 64}, start);
    notes.sent({Off, 60, 64}, start + 150ms);
    notes.sent({On, 62, 64}, start);
    notes.sent({Off, 62, 64}, start + 150ms);
    notes.sent({On, 60, 64}); // the user's, during the hold: the step's note ends as it begins
    EXPECT_EQ(told, (std::vector<int>{60, 62, 60, 60}));
    EXPECT_EQ(notes.inOrderOfBeginning(), (std::vector<int>{62, 60}));
    notes.showDue(start + 200ms);
    EXPECT_TRUE(notes.sounding(60));
    EXPECT_FALSE(notes.sounding(62)); // the other note's Note Off kept its time
    EXPECT_EQ(notes.nextChange(), std::nullopt);

    // A Note Off sent at once drops the one that waits for the same note.
    notes.sent({On, 64, 64}, start + 1s);
    notes.sent({Off, 64, 64}, start + 1150ms);
    notes.sent({Off, 64, 64});
    EXPECT_FALSE(notes.sounding(64));
    EXPECT_EQ(notes.nextChange(), std::nullopt);
}

} // namespace
} // namespace tambrel::testing
