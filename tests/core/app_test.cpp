#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "memory/BankFile.h"
#include "memory/StoreRecall.h"
#include "midi/Panic.h"
#include "performance/ComputerKeys.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

constexpr int CC = 176;

// The slot that the window's initial states make: what Store would capture on a fresh panel.
PatchRecord FreshPanelRecord() {
    Panel fresh;
    PatchRecord record;
    CapturePanel(fresh, record);
    return record;
}

// A bank file of 21 records whose slot 0 is `slot0` and whose other bytes are another tool's.
Bytes BankWithSlotZero(const PatchRecord& slot0) {
    Memory memory;
    memory(0) = slot0;
    return EncodeBank(memory, Pattern(21 * 1024 + 300, 3));
}

// The first start on a machine: no bank file. The panel takes the all-zero slot 0, and only the
// controls that this changes send: the envelope sliders to 127 (the global ones copying into the
// oscillators first; the filter sustain sends only on a click), the depth to 0, "L" cleared.
TEST(FormLoad, WithoutABankCreatesAnEmptyOneAndSendsWhatTheAllZeroSlotChanges) {
    Rig rig(Rig::Port::Unopened);
    rig.tambrel.Form_Load();
    EXPECT_EQ(rig.port.openedDevice, 1);
    EXPECT_EQ(rig.sent(), (Messages{
                              {CC, 23, 0}, {CC, 27, 0}, {CC, 31, 0}, {CC, 10, 0}, // A
                              {CC, 24, 0}, {CC, 28, 0}, {CC, 32, 0}, {CC, 11, 0}, // D
                              {CC, 25, 0}, {CC, 29, 0}, {CC, 33, 0}, {CC, 12, 0}, // S
                              {CC, 26, 0}, {CC, 30, 0}, {CC, 34, 0}, {CC, 13, 0}, // R
                              {CC, 17, 0}, {CC, 18, 0}, {CC, 20, 0},              // filter A, D, R
                              {CC, 21, 0},                                        // depth
                              {CC, 40, 0},                                        // "L" cleared
                          }));
    ASSERT_TRUE(std::filesystem::exists(rig.folder.bank()));
    EXPECT_EQ(std::filesystem::file_size(rig.folder.bank()), 0u);
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "0");
    EXPECT_EQ(rig.tambrel.keyboard.NoteOffset(), 0);
    EXPECT_EQ(rig.tambrel.sequencer.SeqReload(), 15);
    EXPECT_EQ(rig.tambrel.sequencer.SeqStep(), 1);
    EXPECT_EQ(rig.platform.eventRuns, 1);
    EXPECT_TRUE(rig.platform.problems.empty());
}

TEST(FormLoad, ASlotZeroThatIsTheFreshPanelSendsNothing) {
    Rig rig(Rig::Port::Unopened);
    WriteBytes(rig.folder.bank(), BankWithSlotZero(FreshPanelRecord()));
    rig.tambrel.Form_Load();
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(rig.tambrel.keyboard.NoteOffset(), 48);
}

// Slot 0 with Note Offset 36 and a sound: exactly what the recall changes goes out; the output
// volume, the filter sustain and "Note Hold" send nothing; the keys then play from 36.
TEST(FormLoad, SlotZeroSetsThePanelAndTheKeysPlayFromItsNoteOffset) {
    Rig rig(Rig::Port::Unopened);
    PatchRecord slot0 = FreshPanelRecord();
    for (const char* attack : {"sA", "sA1", "sA2", "sA3"})
        slot0[PatchFieldOf(attack)] = 27; // attack sliders at 100
    slot0[PatchFieldOf("tNoteOffset")] = 36;
    slot0[PatchFieldOf("cSaw")] = 1; // Saw everywhere
    slot0[PatchFieldOf("cSaw1")] = 1;
    slot0[PatchFieldOf("cSaw2")] = 1;
    slot0[PatchFieldOf("cSaw3")] = 1;
    slot0[PatchFieldOf("sCutoff")] = 200;
    slot0[PatchFieldOf("sVolume")] = 90;
    slot0[PatchFieldOf("sFS")] = 60; // sustain slider at 67
    slot0[PatchFieldOf("cHold")] = 1;
    WriteBytes(rig.folder.bank(), BankWithSlotZero(slot0));

    rig.tambrel.Form_Load();
    EXPECT_EQ(rig.take(), (Messages{
                              {CC, 23, 27},
                              {CC, 27, 27},
                              {CC, 31, 27},
                              {CC, 10, 27}, // attack, copied first
                              {CC, 37, 2},
                              {CC, 38, 2},
                              {CC, 39, 2},
                              {CC, 36, 2},  // Saw, copied first
                              {224, 72, 1}, // cutoff 200
                          }));
    EXPECT_EQ(rig.panel.slider("sVolume").Value(), 90);
    EXPECT_EQ(rig.panel.slider("sFS").Value(), 67);
    EXPECT_EQ(rig.panel.checkBox("cHold").Value(), 1);
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "36");
    rig.panel.checkBox("cHold").setValue(0);
    rig.panel.buttonArray("kKey").userMouseDown(1000);
    rig.panel.buttonArray("kKey").userMouseUp(1000);
    EXPECT_EQ(rig.take(), (Messages{{144, 36, 64}, {128, 36, 64}}));
}

TEST(FormLoad, ABankThatCannotBeReadIsShownAndNeverOverwritten) {
    Rig rig(Rig::Port::Unopened);
    std::filesystem::create_directory(rig.folder.bank()); // a folder where the bank should be
    rig.tambrel.Form_Load();
    ASSERT_EQ(rig.platform.problems.size(), 1u);
    EXPECT_NE(rig.platform.problems[0].find("Default.TBR"), std::string::npos);
    EXPECT_EQ(rig.panel.slider("sA").Value(), 127); // the panel still comes up, with an empty slot 0
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.button("kEnde").userClick(); }));
    EXPECT_TRUE(std::filesystem::is_directory(rig.folder.bank()));
    EXPECT_EQ(rig.platform.problems.size(), 2u); // told again before the end
    EXPECT_EQ(rig.platform.log.back(), "end");
}

// "Ende" right after start: the loaded slots go back to the file with another tool's bytes kept;
// nothing is sent on the way out.
TEST(Ende, WritesTheLoadedBankKeepingForeignBytesAndSendsNothing) {
    Rig rig(Rig::Port::Unopened);
    const Bytes before = BankWithSlotZero(FreshPanelRecord());
    WriteBytes(rig.folder.bank(), before);
    rig.tambrel.Form_Load();
    rig.take();
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.button("kEnde").userClick(); }));
    EXPECT_TRUE(rig.port.closed);
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(ReadBytes(rig.folder.bank()), before);
}

// The port is closed first and the bank written after it: the close finds the bank as the start
// left it (an empty file, where there was none).
TEST(Ende, WritesTheStoredSlotsAndAnAbsentBankBecomes21EmptyRecords) {
    Rig rig(Rig::Port::Unopened);
    rig.tambrel.Form_Load();
    std::optional<Bytes> bankAtClose;
    rig.port.whenClosed = [&] { bankAtClose = ReadBytes(rig.folder.bank()); };
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.button("kEnde").userClick(); }));
    EXPECT_EQ(bankAtClose, Bytes{});
    EXPECT_EQ(ReadBytes(rig.folder.bank()), Bytes(21 * 1024, 0));

    Rig again(Rig::Port::Unopened);
    again.tambrel.Form_Load();
    again.panel.slider("sA").setValue(90);
    again.panel.buttonArray("kMemStore").userClick(4);
    again.panel.slider("sA").setValue(10); // changed after the store: not in the bank
    EXPECT_TRUE(EndsTheApplication([&] { again.panel.button("kEnde").userClick(); }));
    Memory written;
    DecodeBank(ReadBytes(again.folder.bank()), written);
    EXPECT_EQ(written(4)[PatchFieldOf("sA")], 127 - 90);
    EXPECT_EQ(written(0), PatchRecord{});
}

// "Ende" clicked while a handler lets pending events run: that handler does not go on, and no
// other handler runs after it.
TEST(Ende, InsideARecallOrARandomPatchNothingRunsAfterIt) {
    for (const char* where : {"recall", "randomize"}) {
        Rig rig(Rig::Port::Unopened);
        rig.tambrel.Form_Load();
        rig.take();
        bool laterHandlerRan = false;
        std::size_t sentBeforeEnde = 0;
        rig.platform.whenEventsRun([&] {
            sentBeforeEnde = rig.sent().size();
            rig.panel.button("kEnde").userClick();
        });
        rig.platform.whenEventsRun([&] { laterHandlerRan = true; });
        const bool ended = EndsTheApplication([&] {
            if (std::string(where) == "recall")
                rig.panel.buttonArray("kMemLoad").userClick(0);
            else
                rig.panel.button("Command1").userClick();
        });
        EXPECT_TRUE(ended) << where;
        EXPECT_FALSE(laterHandlerRan) << where;
        EXPECT_EQ(rig.sent().size(), sentBeforeEnde) << "no whole patch after Ende (" << where << ")";
        EXPECT_EQ(rig.platform.log.back(), "end") << where;
        rig.tambrel.midi.MidiSend(CC, 10, 0);
        EXPECT_EQ(rig.sent().size(), sentBeforeEnde) << "nothing goes out after the close (" << where << ")";
    }
}

// No note of the panel's own outlives it: "Ende" ends each note still sounding, once per note
// number, in the order the notes began, before the port closes; a note that ended already, or
// that Panic ended, is not ended again.
TEST(Ende, EndsTheNotesOfThePanelsOwnThatStillSoundBeforeThePortCloses) {
    constexpr int Off = 128;
    Rig rig(Rig::Port::Unopened);
    WriteBytes(rig.folder.bank(), BankWithSlotZero(FreshPanelRecord())); // Note Offset 48
    rig.tambrel.Form_Load();
    auto& keys = rig.panel.buttonArray("kKey");
    const int computerKeyZ = ComputerKeys::kFirstButton + 'Z';
    rig.panel.checkBox("cHold").setValue(1);
    keys.userMouseDown(1012), keys.userMouseUp(1012); // 60, held by Note Hold
    keys.userMouseDown(1000), keys.userMouseUp(1000); // 48, held
    keys.userMouseDown(1005), keys.userMouseUp(1005); // 53, held...
    rig.panel.checkBox("cHold").setValue(0);
    keys.userMouseDown(1005), keys.userMouseUp(1005); // ... and ended by a key's release
    keys.userMouseDown(1012), keys.userMouseUp(1012); // 60 ended, then begins again below
    keys.userMouseDown(1024, computerKeyZ);           // 72 from a computer key held down
    keys.userMouseDown(1000, 2);                      // 48 again (right button), sounding: stays first
    keys.userMouseDown(1012);                         // 60, the mouse holding it
    rig.take();

    Messages sentByTheClose;
    rig.port.whenClosed = [&] { sentByTheClose = rig.sent(); };
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.button("kEnde").userClick(); }));
    EXPECT_EQ(sentByTheClose, (Messages{{Off, 48, 64}, {Off, 72, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.sent(), sentByTheClose);
    EXPECT_EQ(ReadBytes(rig.folder.bank()), BankWithSlotZero(FreshPanelRecord())); // then as before

    // After Panic nothing sounds: "Ende" sends nothing.
    Rig panicked(Rig::Port::Unopened);
    panicked.tambrel.Form_Load();
    panicked.panel.buttonArray("kKey").userMouseDown(1030);
    Panic(panicked.tambrel.midi);
    panicked.take();
    EXPECT_TRUE(EndsTheApplication([&] { panicked.panel.button("kEnde").userClick(); }));
    EXPECT_TRUE(panicked.sent().empty());
}

// "Ende" clicked while a sequencer step holds its note: the step's note is ended, once even when
// a key holds the same note, and the step's own Note Off never follows.
TEST(Ende, InsideASequencerStepEndsItsNoteOnce) {
    constexpr int On = 144, Off = 128;
    Rig rig(Rig::Port::Unopened);
    WriteBytes(rig.folder.bank(), BankWithSlotZero(FreshPanelRecord()));
    rig.tambrel.Form_Load();
    auto& keys = rig.panel.buttonArray("kKey");
    rig.panel.option("oLearn").userClick();
    for (int step = 1; step <= Sequencer::kSteps; ++step)
        keys.userMouseDown(1024), keys.userMouseUp(1024);
    rig.panel.option("oRun").userClick();
    keys.userMouseDown(1024, ComputerKeys::kFirstButton + 'Z'); // the same note, held
    rig.take();
    rig.platform.whenEventsRun([&] { rig.panel.button("kEnde").userClick(); });
    EXPECT_TRUE(EndsTheApplication([&] {
        for (int tick = 0; tick < 20; ++tick)
            rig.panel.timer().tick();
    }));
    EXPECT_EQ(rig.sent(), (Messages{{On, 72, 64}, {Off, 72, 64}}));
}

TEST(Tambrel, WithoutADeviceThePanelWorksAndEndeStillEnds) {
    TempFolder folder;
    NullPort none;
    FakePlatform platform;
    platform.folder = folder.path();
    Tambrel tambrel(none, platform);
    tambrel.Form_Load();
    EXPECT_FALSE(tambrel.midi.isOpen());
    tambrel.panel.slider("sA").userMove(90, SliderInput::Mouse);
    EXPECT_EQ(tambrel.panel.slider("sA1").Value(), 90);
    tambrel.panel.button("Command1").userClick();
    EXPECT_TRUE(EndsTheApplication([&] { tambrel.panel.button("kEnde").userClick(); }));
    EXPECT_TRUE(platform.ended);
}

} // namespace
} // namespace tambrel::testing
