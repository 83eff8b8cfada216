/*
 * Drives the panel through its controls and its Store and Load button arrays, then compares slots,
 * slider values, sent MIDI messages and the bytes of the bank file. A test usually sets controls,
 * clicks a slot to store or recall, and checks what came back; take() empties the record of sent
 * messages, so it is called before the step under test. Slots lie 1024 bytes apart in the bank,
 * and a record fills only the first kPatchRecordBytes of its slot. The later tests cover banks
 * that cannot be read or written, a bank shared by two panels, and a starter bank beside the
 * executable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "bank_fixture.h"
#include "memory/StoreRecall.h"
#include "sound/WholePatch.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

// Status byte of a MIDI Control Change on channel 1 (0xB0); the expected messages below list
// status, controller and value.
constexpr int CC = 176;

// The returned field serves in two ways: it indexes a PatchRecord, and its offset is the byte
// position inside a slot of the bank file.
const PatchField& F(std::string_view control) { return PatchFieldOf(control); }

// The whole panel with its bank file in a folder of its own (the rig's).
struct MemoryRig : Rig {
    MemoryHandlers& memory = tambrel.memory;

    // Returns a reference into the live bank, so a test can plant a stored number directly,
    // without a file or a store click.
    PatchRecord& slot(int index) { return memory.memory()(index); }
    // What the whole-patch transmission sends for the panel as it stands, leaving the port as it was.
    Messages wholePatch() { return WholePatchOf(panel); }
};

// Every patch control's state, for comparing panels.
std::vector<std::string> States(const Panel& panel) {
    std::vector<std::string> states;
    // Going through the controls in one fixed order makes entry i of two results the same control,
    // so whole vectors can be compared, and the name in each entry tells which control differs.
    for (auto control : kRecallOrder) {
        const std::string name(control);
        std::string state;
        switch (PatchFieldOf(control).rule) {
        case Stored::Inverted:
        case Stored::Direct:
            state = std::to_string(panel.slider(name).Value());
            break;
        case Stored::CheckBox:
            state = std::to_string(panel.checkBox(name).Value());
            break;
        // What is neither a slider nor a check box by its rule is read as a text box; tNoteOffset
        // is the one these tests use.
        default:
            state = panel.textBox(name).Text();
        }
        states.push_back(name + "=" + state);
    }
    return states;
}

// The set drops repeated names, so with 48 entries a control listed twice would bring its size
// below 48. The four fixed positions pin the order itself, because recall sends its messages in
// that order.
TEST(RecallOrder, SetsEachOfThe48PatchControlsOnce) {
    std::set<std::string_view> seen(kRecallOrder.begin(), kRecallOrder.end());
    EXPECT_EQ(seen.size(), 48u);
    for (auto control : kRecallOrder)
        EXPECT_NO_THROW(PatchFieldOf(control)) << control;
    EXPECT_EQ(kRecallOrder[17], "cHold");
    EXPECT_EQ(kRecallOrder[18], "tNoteOffset");
    EXPECT_EQ(kRecallOrder[21], "cTri");
    EXPECT_EQ(kRecallOrder[47], "cBP");
}

// Each word of the record holds its own number, so that two fields read from each other's
// place show: the controls as the file's record table places them.
TEST(Recall, TakesEachControlFromItsOwnPlaceInTheBankFile) {
    MemoryRig rig;
    // Only the low byte of each little-endian word is filled, the high byte stays 0. Slot 6 starts
    // at byte 6144, so word 16, the note offset, holds 17 at byte 6176.
    Bytes file(kBankBytes, 0);
    for (std::size_t w = 0; w < kPatchFieldCount; ++w)
        file[6 * 1024 + 2 * w] = static_cast<std::uint8_t>(w + 1);
    WriteBytes(rig.folder.bank(), file);
    ASSERT_TRUE(rig.memory.LoadBank().ok);
    rig.memory.MemRecall(6);
    // Envelope sliders show 127 minus the stored number.
    const char* envelopes[] = {"sA",  "sD",  "sS",  "sR",  "sA1", "sD1", "sS1", "sR1",
                               "sA2", "sD2", "sS2", "sR2", "sA3", "sD3", "sS3", "sR3"};
    // Words 0 to 15 hold 1 to 16, so sA shows 126 and sR3 shows 111.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rig.panel.slider(envelopes[i]).Value(), 127 - (i + 1)) << envelopes[i];
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "17");
    const std::pair<const char*, int> direct[] = {{"sDetune2", 18}, {"sDetune3", 19}, {"sResonance", 20},
                                                  {"sCutoff", 21},  {"sFDepth", 49},  {"sVolume", 51}};
    for (const auto& [control, value] : direct)
        EXPECT_EQ(rig.panel.slider(control).Value(), value) << control;
    const char* boxes[] = {"cLP",     "cHP",   "cBP",      "cSaw",     "cTri",   "cSquare", "cNoise",
                           "cSaw1",   "cTri1", "cSquare1", "cNoise1",  "cSaw2",  "cTri2",   "cSquare2",
                           "cNoise2", "cSaw3", "cTri3",    "cSquare3", "cNoise3"};
    // Check boxes take the stored number as it is, here 22 for cLP up to 40 for cNoise3. Numbers
    // 41 to 44 sit in the reserved words 40 to 43, which is why the filter envelope below goes on
    // at 45.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(rig.panel.checkBox(boxes[i]).Value(), 22 + i) << boxes[i];
    const char* filterEnvelope[] = {"sFA", "sFD", "sFS", "sFR"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.panel.slider(filterEnvelope[i]).Value(), 127 - (45 + i)) << filterEnvelope[i];
    EXPECT_EQ(rig.panel.checkBox("cReverse").Value(), 50);
    EXPECT_EQ(rig.panel.checkBox("cHold").Value(), 52);
}

// An untouched slot is all zeros, and zero does not mean the same for every control: an inverted
// slider goes to 127 - 0 = 127, while direct sliders, boxes and the note offset go to 0.
TEST(Recall, ASlotNeverStoredClearsThePanel) {
    MemoryRig rig;
    rig.panel.buttonArray("kMemLoad").userClick(0);
    for (const auto& f : kPatchRecordLayout) {
        const std::string name(f.control);
        if (f.rule == Stored::Inverted) {
            EXPECT_EQ(rig.panel.slider(name).Value(), 127) << name;
        } else if (f.rule == Stored::Direct) {
            EXPECT_EQ(rig.panel.slider(name).Value(), 0) << name;
        } else if (f.rule == Stored::CheckBox) {
            EXPECT_EQ(rig.panel.checkBox(name).Value(), 0) << name;
        }
    }
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "0");
    EXPECT_TRUE(rig.platform.problems.empty());
}

TEST(StoreAndRecall, AStoreAndARecallOfTheSameSlotGiveBackAll48ControlsAndKeepTheReservedWords) {
    MemoryRig rig;
    // The counter gives neighbouring sliders different values, 2 to 96 at most and so within a
    // 7-bit range, and makes the boxes alternate between 1 and 0. A mix-up of two fields then
    // shows in the comparison.
    int n = 0;
    for (auto control : kRecallOrder) {
        const std::string name(control);
        ++n;
        switch (PatchFieldOf(control).rule) {
        case Stored::Inverted:
        case Stored::Direct:
            rig.panel.slider(name).setValue(n * 2);
            break;
        case Stored::CheckBox:
            rig.panel.checkBox(name).setValue(n % 2);
            break;
        default:
            rig.panel.textBox(name).setText("-5");
        }
    }
    // 12345 needs both bytes of the stored word, so a store that kept only the low byte would fail
    // the comparison after the recall.
    rig.panel.slider("sCutoff").setValue(12345);
    // Taken after all the setting is done, so it holds what the panel really shows, including any
    // value that one control's change gave to another.
    const auto before = States(rig.panel);
    // No control belongs to words 40 to 43. They are planted in the slot by hand, and the store
    // has to leave them alone while it fills in the words around them.
    for (std::size_t w = 40; w < 44; ++w)
        rig.slot(7).words[w] = static_cast<std::int16_t>(1000 + w);

    rig.panel.buttonArray("kMemStore").userClick(7);
    rig.panel.buttonArray("kMemLoad").userClick(0); // everything moves away
    // Without this check the test could pass with a recall that does nothing, since the panel
    // would simply still show the old state.
    ASSERT_NE(States(rig.panel), before);
    rig.panel.buttonArray("kMemLoad").userClick(7);

    EXPECT_EQ(States(rig.panel), before);
    for (std::size_t w = 40; w < 44; ++w)
        EXPECT_EQ(rig.slot(7).words[w], static_cast<std::int16_t>(1000 + w));
    const Bytes file = ReadBytes(rig.folder.bank());
    ASSERT_EQ(file.size(), kBankBytes);
    EXPECT_EQ(file[7 * 1024 + 80], (1000 + 40) & 0xFF); // reserved word 40, as the slot held it
    EXPECT_EQ(file[7 * 1024 + F("sCutoff").offset], 12345 & 0xFF);
}

// Covers each storing rule once or more: inverted sliders as 127 minus the value, direct sliders
// and boxes as they stand, the text box as a number. Controls that the test does not touch show
// what a fresh panel stores.
TEST(Store, ReadsEachControlByItsRuleAndSendsNothing) {
    MemoryRig rig;
    rig.panel.slider("sA2").setValue(100); // envelope: 127 - 100
    rig.panel.slider("sCutoff").setValue(16383);
    rig.panel.checkBox("cSquare3").setValue(1);
    rig.panel.checkBox("cHold").setValue(1);
    // Throws away the messages that setting the controls may have sent, so that the next take()
    // sees only those of the store click.
    rig.take();
    rig.panel.buttonArray("kMemStore").userClick(3);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.slot(3)[F("sA2")], 27);
    EXPECT_EQ(rig.slot(3)[F("sFD")], 126); // the fresh filter decay slider stands at 1
    EXPECT_EQ(rig.slot(3)[F("sCutoff")], 16383);
    EXPECT_EQ(rig.slot(3)[F("cSquare3")], 1);
    EXPECT_EQ(rig.slot(3)[F("cLP")], 1);
    EXPECT_EQ(rig.slot(3)[F("tNoteOffset")], 48);
    EXPECT_EQ(rig.slot(3)[F("cHold")], 1);
    // The pointer has to be back to normal before waiting events run, as those can start other
    // work on the panel.
    EXPECT_EQ(rig.platform.log, (std::vector<std::string>{"busy", "default pointer", "events"}));
}

// The second click stores the same patch into the same slot. With the file removed in between, its
// return at full size proves that the write does not depend on a change in the record.
TEST(Store, WritesTheBankFileEvenWhenTheSlotDoesNotChange) {
    MemoryRig rig;
    rig.panel.buttonArray("kMemStore").userClick(2);
    std::filesystem::remove(rig.folder.bank());
    rig.panel.buttonArray("kMemStore").userClick(2);
    EXPECT_EQ(std::filesystem::file_size(rig.folder.bank()), kBankBytes);
}

// Halves round to the even neighbour, so 12.5 gives 12 and 13.5 gives 14. Spaces are ignored, even
// between digits, reading stops at the first character that does not fit, text without a number
// gives 0, and values beyond 16 bits stop at -32768 or 32767.
TEST(StoreAndRecall, NoteOffsetTextsStoreAsRoundedSixteenBitNumbersAndComeBackInPlainDecimal) {
    const struct {
        const char* text;
        std::int16_t stored;
        const char* recalled;
    } cases[] = {
        {"12.5", 12, "12"},  {"13.5", 14, "14"},  {"-3", -3, "-3"},          {"", 0, "0"},
        {"abc", 0, "0"},     {"48abc", 48, "48"}, {"40000", 32767, "32767"}, {"-40000", -32768, "-32768"},
        {" 3 6 ", 36, "36"},
    };
    for (const auto& c : cases) {
        MemoryRig rig;
        rig.panel.textBox("tNoteOffset").setText(c.text);
        rig.panel.buttonArray("kMemStore").userClick(4);
        EXPECT_EQ(rig.slot(4)[F("tNoteOffset")], c.stored) << '"' << c.text << '"';
        // Puts another text in the box, so that the expected one can only come from the recall.
        rig.panel.textBox("tNoteOffset").setText("1");
        rig.panel.buttonArray("kMemLoad").userClick(4);
        EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), c.recalled) << '"' << c.text << '"';
    }
}

// The subtraction for inverted sliders has to be done in more than 16 bits and limited afterwards:
// 127 - (-32768) is 32895 and ends at 127, 127 - 32767 is -32640 and ends at 0. Check boxes are
// not limited, so 2 and -7 pass through.
TEST(Recall, StoredNumbersBeyondAControlsRangeTakeTheNearestEndAndBoxesTakeThemAsTheyStand) {
    const struct {
        const char* control;
        std::int16_t stored;
        int value;
    } cases[] = {
        {"sA", -32768, 127}, // 127 minus -32768 leaves 16 bits
        {"sA", 32767, 0},       {"sFS", -1, 127},       {"sCutoff", -5, 0}, {"sCutoff", 20000, 16383},
        {"sDetune2", 200, 127}, {"sVolume", -32768, 0}, {"cTri1", 2, 2},    {"cBP", -7, -7},
    };
    for (const auto& c : cases) {
        MemoryRig rig;
        // Clears the slot first, so the field under test is the only one in it that is not zero.
        rig.slot(9) = {};
        rig.slot(9)[F(c.control)] = c.stored;
        rig.memory.MemRecall(9);
        const std::string name = c.control;
        // The first letter of the control's name picks the kind: sliders in this table start with
        // s, check boxes with c.
        const int value = name[0] == 's' ? rig.panel.slider(name).Value() : rig.panel.checkBox(name).Value();
        EXPECT_EQ(value, c.value) << c.control << " from " << c.stored;
    }
}

// The messages of a recall: each control that changes sends as if the user had moved it, the
// "Global" copies first, and then the whole patch once more.
TEST(Recall, SendsTheChangedControlsInRecallOrderAndThenTheWholePatch) {
    struct Case {
        const char* what;
        // Receives a record that already matches the fresh panel, so the fields it changes are the
        // only source of messages before the whole patch.
        std::function<void(PatchRecord&)> change; // on the record of a fresh panel
        Messages changes;
    };
    const Case cases[] = {
        {"the global attack moved, one oscillator apart",
         [](PatchRecord& r) {
             // The controller value sent is again 127 minus the slider: slider 90 sends 37.
             // Oscillators 1 and 3 go back to slider 0 and so send 127 at the end.
             r[F("sA")] = 37;  // slider 90
             r[F("sA2")] = 77; // slider 50
         },
         // Step 1 copies 90 into the three oscillators, then the global sends; steps 5, 9 and 13
         // set each oscillator's own value again.
         {{CC, 23, 37}, {CC, 27, 37}, {CC, 31, 37}, {CC, 10, 37}, {CC, 23, 127}, {CC, 27, 77}, {CC, 31, 127}}},
        {"the global Saw on, only oscillator 2's kept",
         [](PatchRecord& r) {
             // The global box first switches all three oscillators on, each sending 2. Oscillator
             // 2 is stored as on and has nothing left to change, so only oscillators 1 and 3 send
             // a 0 afterwards.
             r[F("cSaw")] = 1;
             r[F("cSaw2")] = 1;
         },
         {{CC, 37, 2}, {CC, 38, 2}, {CC, 39, 2}, {CC, 36, 2}, {CC, 37, 0}, {CC, 39, 0}}},
        {"silent controls and the filter type",
         [](PatchRecord& r) {
             r[F("sVolume")] = 100; // Click-only: silent here
             r[F("sFS")] = 20;      // Click-only: silent here
             r[F("cHold")] = 1;     // no handler
             // The filter type goes out on controller 40 twice, once for each of the two boxes
             // that change, and after resonance and cReverse, because the filter boxes stand late
             // in the recall order.
             r[F("sResonance")] = 64;
             r[F("cLP")] = 0;
             r[F("cHP")] = 1;
             r[F("cReverse")] = 1;
         },
         {{CC, 14, 64}, {CC, 22, 127}, {CC, 40, 0}, {CC, 40, 4}}},
        {"resonance before cutoff",
         [](PatchRecord& r) {
             r[F("sResonance")] = 90;
             // Cutoff travels as Pitch Bend, status 224 on channel 1, with the low 7 bits first:
             // 300 = 2 * 128 + 44 gives 44 and 2.
             r[F("sCutoff")] = 300;
         },
         {{CC, 14, 90}, {224, 44, 2}}},
        {"cutoff and detune",
         [](PatchRecord& r) {
             r[F("sDetune3")] = 5;
             r[F("sCutoff")] = 300;
         },
         {{CC, 16, 5}, {224, 44, 2}}},
    };
    for (const auto& c : cases) {
        MemoryRig rig;
        // Fills slot 6 with the fresh panel's own state. An empty slot would move many other
        // controls, and their messages would drown the ones listed in the case.
        CapturePanel(rig.panel, rig.slot(6));
        c.change(rig.slot(6));
        rig.take();
        rig.panel.buttonArray("kMemLoad").userClick(6);
        Messages expected = c.changes;
        // Worked out only after the click, since it has to describe the recalled panel. It leaves
        // the port as it was, so the take() below still returns just the recall's messages.
        const auto whole = rig.wholePatch();
        expected.insert(expected.end(), whole.begin(), whole.end());
        EXPECT_EQ(rig.take(), expected) << c.what;
    }
}

// Every control already has its stored value, so no change fires and nothing but the 32 messages
// of the whole patch goes out.
TEST(Recall, OfTheSlotThePanelShowsSendsOnlyTheWholePatch) {
    MemoryRig rig;
    rig.panel.slider("sA").setValue(40);
    rig.panel.checkBox("cNoise").setValue(1);
    rig.panel.buttonArray("kMemStore").userClick(5);
    rig.take();
    rig.panel.buttonArray("kMemLoad").userClick(5);
    const auto sent = rig.take();
    EXPECT_EQ(sent.size(), 32u);
    EXPECT_EQ(sent, rig.wholePatch());
}

TEST(Recall, FromTheButtonShowsTheBusyPointerAndLetsEventsRunBeforeAndAfterTheWholePatch) {
    MemoryRig rig;
    std::vector<std::size_t> sentAtEvents;
    // The hook sets its successor from inside itself: the first run of events notes how much was
    // sent and installs a second hook, which notes the count at the next run.
    rig.platform.whenEventsRun([&] {
        sentAtEvents.push_back(rig.port.sent.size());
        rig.platform.whenEventsRun([&] { sentAtEvents.push_back(rig.port.sent.size()); });
    });
    rig.take();
    rig.panel.buttonArray("kMemLoad").userClick(1);
    EXPECT_EQ(rig.platform.log, (std::vector<std::string>{"busy", "events", "events", "default pointer"}));
    ASSERT_EQ(sentAtEvents.size(), 2u);
    EXPECT_GT(sentAtEvents[0], 0u); // the recall's own messages come first
    // The whole patch, 32 messages, goes out between the two runs of events, and the check after
    // it shows that nothing is sent once the second run is over.
    EXPECT_EQ(sentAtEvents[1] - sentAtEvents[0], 32u);
    EXPECT_EQ(rig.port.sent.size(), sentAtEvents[1]);
    // MemRecall on its own neither changes the pointer nor lets events run.
    rig.platform.log.clear();
    rig.memory.MemRecall(0);
    EXPECT_TRUE(rig.platform.log.empty());
}

TEST(Recall, EndeClickedWhileARecallLetsEventsRunEndsItThere) {
    Messages ownOnly;
    {
        // A separate fresh rig yields the messages of the recall alone, as MemRecall called
        // directly does not send the whole patch.
        MemoryRig alone;
        alone.memory.MemRecall(0);
        ownOnly = alone.take();
    }
    MemoryRig rig;
    // The button is clicked from within the events that run between the recall's own messages and
    // the whole patch, so the application ends with only the first part sent.
    rig.platform.whenEventsRun([&] { rig.panel.button("kEnde").userClick(); });
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.buttonArray("kMemLoad").userClick(0); }));
    EXPECT_EQ(rig.take(), ownOnly); // the whole patch never goes out
}

TEST(StoreFailure, IsReportedOnceAfterThePointerIsBackAndThePanelGoesOn) {
    MemoryRig rig;
    // A directory at the bank's path makes reading and writing fail alike, whatever the rights of
    // the user who runs the test.
    std::filesystem::create_directory(rig.folder.bank()); // no file can take its place
    EXPECT_FALSE(rig.memory.LoadBank().ok);
    ASSERT_EQ(rig.platform.problems.size(), 1u);
    EXPECT_NE(rig.platform.problems[0].find(rig.folder.bank()), std::string::npos);
    rig.platform.problems.clear();
    rig.platform.log.clear();

    rig.panel.slider("sResonance").setValue(77);
    rig.panel.buttonArray("kMemStore").userClick(8);
    // The problem is shown after the pointer is back, so the user does not face the message with a
    // busy pointer, and events run last.
    EXPECT_EQ(rig.platform.log, (std::vector<std::string>{"busy", "default pointer", "problem", "events"}));
    ASSERT_EQ(rig.platform.problems.size(), 1u);
    EXPECT_NE(rig.platform.problems[0].find(rig.folder.bank()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(rig.folder.bank()));
    // The stored patch is still there to recall.
    rig.panel.slider("sResonance").setValue(1);
    rig.panel.buttonArray("kMemLoad").userClick(8);
    EXPECT_EQ(rig.panel.slider("sResonance").Value(), 77);
    // The recall has to work from the bank in memory here, and it adds no second report about the
    // file.
    EXPECT_EQ(rig.platform.problems.size(), 1u);
    rig.platform.log.clear();
    EXPECT_FALSE(rig.memory.SaveBank().ok); // and "Ende" does not write over it either
    EXPECT_EQ(rig.platform.log, (std::vector<std::string>{"problem before end"}));
    EXPECT_TRUE(std::filesystem::is_directory(rig.folder.bank()));
}

// A store merges one record into the bank. If the file exists but was not loaded, its other slots
// are not known to the panel, so the store reports a problem and leaves every byte alone.
TEST(StoreFailure, ABankFileThatWasNeverReadIsNotWrittenOverByAStore) {
    MemoryRig rig;
    const Bytes old = Pattern(kBankBytes, 11);
    WriteBytes(rig.folder.bank(), old);
    rig.panel.buttonArray("kMemStore").userClick(0);
    ASSERT_EQ(rig.platform.problems.size(), 1u);
    EXPECT_NE(rig.platform.problems[0].find(rig.folder.bank()), std::string::npos);
    EXPECT_EQ(ReadBytes(rig.folder.bank()), old);

    ASSERT_TRUE(rig.memory.LoadBank().ok); // once read, a store saves
    rig.panel.buttonArray("kMemStore").userClick(0);
    EXPECT_EQ(rig.platform.problems.size(), 1u);
    Bytes expected = old;
    // Takes the new record over from the file itself, so the comparison below covers only the
    // bytes outside slot 0's record. The record is checked by its note offset, 48 on a fresh
    // panel.
    std::copy_n(ReadBytes(rig.folder.bank()).begin(), kPatchRecordBytes, expected.begin());
    EXPECT_EQ(ReadBytes(rig.folder.bank()), expected);
    EXPECT_EQ(expected[F("tNoteOffset").offset], 48);
}

// Panels on one bank file: what one stores is neither taken back by another's save nor hidden from
// another's recall.
TEST(SharedBank, EveryPanelsStoresStayAndARecallGivesTheLastStoreOfAny) {
    MemoryRig a, b;
    // The file is 200 bytes longer than a bank, so the test also sees whether a save keeps what
    // follows the last slot.
    const Bytes foreign = Pattern(kBankBytes + 200, 17);
    WriteBytes(a.folder.bank(), foreign);
    // Points the second panel at the first one's folder; from here on both work on the same file,
    // each with its own bank in memory.
    b.platform.folder = a.folder.path();
    ASSERT_TRUE(a.memory.LoadBank().ok);
    ASSERT_TRUE(b.memory.LoadBank().ok);
    auto storeResonance = [](MemoryRig& rig, int slot, int value) {
        rig.panel.slider("sResonance").setValue(value);
        rig.panel.buttonArray("kMemStore").userClick(slot);
    };
    // Reads only the low byte of the word, which is enough for the small values used here.
    auto fileResonance = [&](int slot) { return ReadBytes(a.folder.bank())[slot * 1024 + F("sResonance").offset]; };
    auto recalled = [](MemoryRig& rig, int slot) {
        // Moves the slider to 1 first, a value no slot here is given, so a recall that did nothing
        // would be noticed.
        rig.panel.slider("sResonance").setValue(1);
        rig.panel.buttonArray("kMemLoad").userClick(slot);
        return rig.panel.slider("sResonance").Value();
    };

    storeResonance(b, 3, 33);
    // Panel a loaded the bank before b stored slot 3. Its save for slot 5 must therefore not write
    // back its own older slot 3.
    storeResonance(a, 5, 55);
    EXPECT_EQ(fileResonance(3), 33);
    EXPECT_EQ(fileResonance(5), 55);
    EXPECT_EQ(recalled(a, 3), 33);
    EXPECT_EQ(recalled(b, 5), 55);

    storeResonance(a, 3, 66); // the later store of the same slot counts
    EXPECT_EQ(recalled(b, 3), 66);
    // After this store a's memory of slot 7 is out of date. Its SaveBank has to leave b's 77 in
    // the file.
    storeResonance(b, 7, 77);
    ASSERT_TRUE(a.memory.SaveBank().ok); // "Ende" writes the bank too
    EXPECT_EQ(fileResonance(7), 77);
    EXPECT_EQ(fileResonance(3), 66);
    // Panel b itself once stored 33 in slot 3; its save must not bring that back over the later 66
    // from a.
    ASSERT_TRUE(b.memory.SaveBank().ok);
    EXPECT_EQ(fileResonance(3), 66);
    EXPECT_EQ(fileResonance(5), 55);

    // Every other byte is the file's as it was.
    Bytes expected = ReadBytes(a.folder.bank());
    // Puts the original records back into the three slots that were stored. If the result equals
    // the first file, nothing between the records, in other slots or after the bank has changed.
    for (int slot : {3, 5, 7})
        std::copy_n(foreign.begin() + slot * 1024, kPatchRecordBytes, expected.begin() + slot * 1024);
    EXPECT_EQ(expected, foreign);
    EXPECT_TRUE(a.platform.problems.empty());
    EXPECT_TRUE(b.platform.problems.empty());
}

// A bank its owner made read-only: Store and "Ende" tell the user and leave it as it is.
TEST(StoreFailure, AWriteProtectedBankIsNotReplacedAndThePanelGoesOn) {
    TempFolder shared;
    const Bytes old = Pattern(kBankBytes, 18);
    WriteBytes(shared.bank(), old);
    // Mode 0444 lets everyone read and nobody write. The file needs an ordinary user as owner,
    // since root may write in spite of the mode; where it cannot be given away the test is
    // skipped.
    if (!GiveBankToOrdinaryUser(shared, 0444)) GTEST_SKIP() << "cannot give the file away";
    // The body makes no gtest checks of its own. It returns what it saw as text, and the
    // expectations after it compare that text.
    const auto run = AsOrdinaryUser([&] {
        MemoryRig rig;
        rig.platform.folder = shared.path();
        const bool loaded = rig.memory.LoadBank().ok;
        rig.panel.slider("sResonance").setValue(77);
        rig.panel.buttonArray("kMemStore").userClick(4);
        rig.panel.slider("sResonance").setValue(1);
        rig.panel.buttonArray("kMemLoad").userClick(4);
        // The failed save must not cost the user the patch: the slot in memory still gives back 77
        // after the slider was moved to 1.
        const bool kept = rig.panel.slider("sResonance").Value() == 77;
        const bool ended = rig.memory.SaveBank().ok;
        std::string out = std::string(loaded ? "loaded" : "not loaded") + (kept ? ", kept" : ", lost") +
                          (ended ? ", saved at the end" : "") + "\n";
        // Only the problem entries of the log are kept, one from the store and one from SaveBank,
        // which reports with its own entry before the end.
        for (const auto& line : rig.platform.log)
            if (line.starts_with("problem")) out += line + "\n";
        for (const auto& message : rig.platform.problems)
            out += message + "\n";
        return out;
    });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_TRUE(run.out.starts_with("loaded, kept\nproblem\nproblem before end\n")) << run.out;
    EXPECT_NE(run.out.find("\"" + shared.bank() + "\" was not saved: it is write-protected"), std::string::npos)
        << run.out;
    EXPECT_EQ(ReadBytes(shared.bank()), old);
    // The bank is still the only name in the folder, so the failed saves left no extra file
    // behind.
    EXPECT_EQ(shared.names().size(), 1u);
}

// A copy whose bank lives in the user's data folder starts from the bank beside its executable
// until it has one of its own; the first save makes that one, the other is never written.
TEST(StarterBank, IsReadWhileThereIsNoBankOfTheUsersOwnAndTheFirstSaveCopiesItWhole) {
    MemoryRig rig;
    TempFolder program;
    rig.platform.starterFolder = program.path();
    const Bytes starter = Pattern(kBankBytes + 300, 19);
    WriteBytes(program.bank(), starter);

    ASSERT_TRUE(rig.memory.LoadBank().ok);
    // Loading from the starter bank does not yet create the user's own file; that is left to the
    // first save.
    EXPECT_FALSE(std::filesystem::exists(rig.folder.bank()));
    Memory fromStarter;
    // Decodes the same bytes without the panel, which gives the records that loading has to arrive
    // at.
    DecodeBank(starter, fromStarter);
    EXPECT_EQ(rig.memory.memory().records, fromStarter.records);

    rig.panel.buttonArray("kMemStore").userClick(2);
    // Apart from slot 2's record, the user's new bank has to match the starter byte for byte,
    // including the 300 bytes after the last slot.
    Bytes expected = starter;
    const Bytes own = ReadBytes(rig.folder.bank());
    ASSERT_EQ(own.size(), expected.size());
    std::copy_n(own.begin() + 2 * 1024, kPatchRecordBytes, expected.begin() + 2 * 1024);
    EXPECT_EQ(own, expected);
    // Slot 2's record was copied into the expectation above, so this is the check that the store
    // really changed it.
    EXPECT_NE(own[2 * 1024 + F("tNoteOffset").offset], starter[2 * 1024 + F("tNoteOffset").offset]);
    EXPECT_EQ(ReadBytes(program.bank()), starter);

    // From now on the user's own bank is the one read.
    WriteBytes(program.bank(), Pattern(kBankBytes, 20));
    // Both banks exist now and hold different patterns, so the records show which of them was
    // read.
    ASSERT_TRUE(rig.memory.LoadBank().ok);
    Memory fromOwn;
    DecodeBank(own, fromOwn);
    EXPECT_EQ(rig.memory.memory().records, fromOwn.records);
    EXPECT_TRUE(rig.platform.problems.empty());
}

TEST(StarterBank, OneThatCannotBeReadLeavesTheUsualStartWithAnEmptyBankOfTheUsersOwn) {
    MemoryRig rig;
    TempFolder program;
    rig.platform.starterFolder = program.path();
    // A directory under the bank's name stands for a starter that exists but cannot be read.
    // Loading still succeeds, creates an empty file in the user's own folder and leaves all
    // records at their defaults.
    std::filesystem::create_directory(program.bank());
    ASSERT_TRUE(rig.memory.LoadBank().ok);
    EXPECT_EQ(std::filesystem::file_size(rig.folder.bank()), 0u);
    EXPECT_EQ(rig.memory.memory().records, Memory{}.records);
}

} // namespace
} // namespace tambrel::testing
