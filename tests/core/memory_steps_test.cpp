// The memories as steps of the undo history: a Store, an import into a memory and the library's
// moves put back and done again in the bank file and its names file, never over another panel's
// store or name.
#include <gtest/gtest.h>

#include <string>

#include "library/MemoryNames.h"
#include "memory/PatchRanges.h"
#include "memory/StoreRecall.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

// Turns text into raw bytes, so that a names file can be written with the same helper as a bank.
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A bank of patches that differ from slot to slot, with other tools' bytes in every record's
// unused part and a names file; a panel started on it.
struct LibraryRig : Rig {
    // Prepares the bank and its names file before Form_Load runs, so that the panel starts on them
    // as on files left by an earlier session.
    LibraryRig() {
        Bytes bank = Pattern(kBankBytes, 5);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            PatchRecord record;
            // Starts from the panel's own settings, so each slot is a patch the panel can produce.
            // Cutoff and note offset then tell the slots apart: slot 4 gets 400 and 4.
            CapturePanel(panel, record);
            record[PatchFieldOf("sCutoff")] = static_cast<std::int16_t>(100 * slot);
            record[PatchFieldOf("tNoteOffset")] = static_cast<std::int16_t>(slot);
            record.words[40] = static_cast<std::int16_t>(slot + 7); // a reserved word of another tool
            for (std::size_t w = 0; w < record.words.size(); ++w) {
                const auto value = static_cast<std::uint16_t>(record.words[w]);
                // Writes the low byte first and covers only the words of the record. The pattern
                // bytes in the rest of the 1024 stay, and the tests can see whether a step
                // disturbs them.
                bank[slot * kRecordBytes + 2 * w] = static_cast<std::uint8_t>(value & 0xFF);
                bank[slot * kRecordBytes + 2 * w + 1] = static_cast<std::uint8_t>(value >> 8);
            }
        }
        WriteBytes(folder.bank(), bank);
        // Each line holds the memory's number, a tab and its name. Memories without a line have an
        // empty name.
        WriteBytes(names(), BytesOf("2\tPad\n4\tFat bass\n"));
        tambrel.Form_Load();
        take();
    }
    std::string names() const { return NamesPathOf(folder.bank()); }
    Bytes bankBytes() const { return ReadBytes(folder.bank()); }
    Bytes namesBytes() const { return ReadBytes(names()); }
    std::string namesText() const {
        const Bytes b = namesBytes();
        return std::string(b.begin(), b.end());
    }
    // Goes through the button as a user would, so the Store passes through the panel's event
    // handling and into the history.
    void store(int slot) { panel.buttonArray("kMemStore").userClick(slot); }
    SoundDesign& design = tambrel.design;
    PatchLibrary& library = tambrel.library;
};

// Another panel on the same bank.
struct OtherPanel : Rig {
    explicit OtherPanel(const LibraryRig& first) {
        // The folder must be set before Form_Load, or this panel would load a bank of its own
        // instead of the first panel's.
        platform.folder = first.folder.path();
        tambrel.Form_Load();
    }
};

TEST(UndoableStore, UndoPutsTheRecordAndNameBackByteForByteAndRedoStoresAgain) {
    LibraryRig rig;
    const Bytes bank = rig.bankBytes();
    const Bytes names = rig.namesBytes();
    rig.panel.slider("sCutoff").setValue(5555);
    rig.store(4);
    const Bytes stored = rig.bankBytes();
    // Makes sure that the Store changed the file; otherwise the comparison after Undo would pass
    // without proving a thing.
    ASSERT_NE(stored, bank);
    EXPECT_EQ(rig.library.NameOf(4), "Fat bass") << "a Store keeps the memory's name";
    EXPECT_EQ(rig.design.UndoLabel(), "Store 4");
    EXPECT_EQ(rig.design.Origin(), 4);

    rig.design.Undo();
    EXPECT_EQ(rig.bankBytes(), bank);
    EXPECT_EQ(rig.namesBytes(), names);
    EXPECT_EQ(rig.tambrel.memory.memory()(4), DecodeSlot(bank, 4)) << "the panel's memory as before";
    // The Store had made memory 4 the origin of the panel's patch. Undo returns to 0, the value
    // from before, though the sliders stay as they are.
    EXPECT_EQ(rig.design.Origin(), 0);
    EXPECT_EQ(rig.panel.slider("sCutoff").Value(), 5555) << "the panel keeps its patch";
    EXPECT_EQ(rig.design.RedoLabel(), "Store 4");

    rig.design.Redo();
    EXPECT_EQ(rig.bankBytes(), stored);
    EXPECT_EQ(rig.design.Origin(), 4);
    // Refused steps are reported in problems, so an empty list shows that both Undo and Redo
    // really ran.
    EXPECT_TRUE(rig.platform.problems.empty());
}

TEST(UndoableStore, AnImportedPatchGivesItsNameToTheStoreAndUndoTakesItBack) {
    LibraryRig rig;
    const Bytes names = rig.namesBytes();
    PatchRecord patch = rig.library.PanelPatch();
    patch[PatchFieldOf("sResonance")] = 99;
    // Import puts the patch on the panel and keeps its name waiting for the next Store.
    rig.design.Import(patch, "Lead");
    rig.store(4);
    EXPECT_EQ(rig.library.NameOf(4), "Lead");
    EXPECT_EQ(rig.namesText(), "2\tPad\n4\tLead\n");
    rig.store(5); // the name went with the first store
    EXPECT_EQ(rig.library.NameOf(5), "");

    // Two undos take back the stores in 5 and 4, in that order, which also hands the name Lead
    // back to the imported patch.
    rig.design.Undo();
    rig.design.Undo();
    EXPECT_EQ(rig.namesBytes(), names);
    rig.store(6); // the import is still the panel's patch: its name is the next store's again
    EXPECT_EQ(rig.library.NameOf(6), "Lead");
    // The first undo takes back the store in 6, the second the import itself. With the import gone
    // no name is waiting, so the last store leaves memory 6 unnamed.
    rig.design.Undo();
    rig.design.Undo(); // the import
    rig.store(6);
    EXPECT_EQ(rig.library.NameOf(6), "");
}

TEST(UndoableStore, AnUndoOverAnotherPanelsStoreOrNameIsRefusedAndTheHistoryGoesOn) {
    // One way in which another panel can touch memory 4 between this panel's Store and its Undo:
    // through the bank file or through the names file.
    struct Case {
        const char* what;
        std::function<void(OtherPanel&)> meanwhile;
    };
    const Case cases[] = {
        {"another panel stored there",
         [](OtherPanel& other) {
             other.panel.slider("sResonance").setValue(33);
             other.panel.buttonArray("kMemStore").userClick(4);
         }},
        {"another panel named it", [](OtherPanel& other) { other.tambrel.library.SetName(4, "Theirs"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryRig rig;
        // Builds a history of four steps: a cutoff change, Store 7, a second cutoff change and
        // Store 4. The later ones show that a refusal does not block the earlier ones.
        rig.panel.slider("sCutoff").setValue(4242);
        rig.store(7);
        rig.panel.slider("sCutoff").setValue(5555);
        rig.store(4);
        OtherPanel other(rig);
        c.meanwhile(other);
        // Taken after the other panel's change, so the refused Undo is measured against that
        // panel's result and not against this one's own Store.
        const Bytes bank = rig.bankBytes();
        const Bytes names = rig.namesBytes();

        rig.design.Undo();
        EXPECT_EQ(rig.bankBytes(), bank);
        EXPECT_EQ(rig.namesBytes(), names);
        ASSERT_EQ(rig.platform.problems.size(), 1u);
        EXPECT_NE(rig.platform.problems[0].find("\"Undo Store 4\" was not done: memory 4"), std::string::npos)
            << rig.platform.problems[0];
        EXPECT_EQ(rig.tambrel.memory.StoredPatch(4), other.tambrel.memory.StoredPatch(4));
        // The step is left out; the one before it is next (the cutoff set between the stores), and
        // nothing is there to redo.
        EXPECT_EQ(rig.design.UndoLabel(), "Filter Cutoff");
        EXPECT_EQ(rig.design.RedoLabel(), std::nullopt);
        rig.design.Undo();
        EXPECT_EQ(rig.design.UndoLabel(), "Store 7");
        // Undoing Store 7 brings back the cutoff the rig gave that slot, 100 * 7 = 700. It is
        // checked both in memory and in the file.
        rig.design.Undo();
        EXPECT_EQ(rig.tambrel.memory.StoredPatch(7)[PatchFieldOf("sCutoff")], 700);
        EXPECT_EQ(DecodeSlot(rig.bankBytes(), 7)[PatchFieldOf("sCutoff")], 700);
    }
}

TEST(MemoryMoves, ASwapACopyAndAnImportAreEachOneStepUndoneAndRedoneInBothFiles) {
    LibraryRig rig;
    // Loading memory 2 makes it the panel's origin, which the swap below has to carry along to 4.
    rig.panel.buttonArray("kMemLoad").userClick(2);
    const Bytes bank = rig.bankBytes();
    const Bytes names = rig.namesBytes();
    // Reads the file anew at each call, so the checks see what is on disk and not the panel's
    // copy.
    auto cutoffOf = [&](int slot) { return DecodeSlot(rig.bankBytes(), slot)[PatchFieldOf("sCutoff")]; };

    rig.design.SwapMemories(2, 4);
    EXPECT_EQ(cutoffOf(2), 400);
    EXPECT_EQ(cutoffOf(4), 200);
    // The reserved word came from slot 2, where the rig wrote 2 + 7 = 9. A swap of the panel's
    // fields alone would have left 11 here.
    EXPECT_EQ(DecodeSlot(rig.bankBytes(), 4).words[40], 2 + 7) << "the whole record moves";
    EXPECT_EQ(rig.namesText(), "2\tFat bass\n4\tPad\n");
    EXPECT_EQ(rig.design.Origin(), 4) << "the panel's memory goes with its patch";
    EXPECT_FALSE(rig.design.Changed());
    EXPECT_EQ(rig.design.UndoLabel(), "Swap memories 2 and 4");

    // After the swap memory 4 holds what was in 2, so the copy in 9 gets cutoff 200 and the name
    // Pad.
    rig.design.CopyMemory(4, 9);
    EXPECT_EQ(cutoffOf(9), 200);
    EXPECT_EQ(rig.library.NameOf(9), "Pad");
    EXPECT_EQ(rig.design.UndoLabel(), "Copy memory 4 to 9");

    PatchRecord patch = AsThePanelHoldsIt(PatchRecord{});
    patch[PatchFieldOf("sCutoff")] = 16000;
    rig.design.ImportIntoMemory(11, patch, "From a file");
    EXPECT_EQ(cutoffOf(11), 16000);
    EXPECT_EQ(DecodeSlot(rig.bankBytes(), 11).words[40], 11 + 7) << "the reserved words stay, as in a store";
    EXPECT_EQ(rig.library.NameOf(11), "From a file");
    EXPECT_EQ(rig.design.UndoLabel(), "Import patch into memory 11");

    // Takes back the import, the copy and the swap, newest first. Both files must then match their
    // first state byte for byte.
    rig.design.Undo();
    rig.design.Undo();
    rig.design.Undo();
    EXPECT_EQ(rig.bankBytes(), bank);
    EXPECT_EQ(rig.namesBytes(), names);
    EXPECT_EQ(rig.design.Origin(), 2);
    // Redoes the swap and the copy but not the import, so the origin is 4 again and memory 9 holds
    // 200.
    rig.design.Redo();
    rig.design.Redo();
    EXPECT_EQ(cutoffOf(9), 200);
    EXPECT_EQ(rig.library.NameOf(2), "Fat bass");
    EXPECT_EQ(rig.design.Origin(), 4);
    EXPECT_TRUE(rig.platform.problems.empty());
}

TEST(MemoryMoves, ANameIsOneStepAndARedoOverAnotherPanelsNameIsRefused) {
    LibraryRig rig;
    EXPECT_EQ(rig.design.NameMemory(3, "Brass"), std::nullopt);
    // A name of 33 characters is refused with a message and adds no step, so the label below still
    // belongs to Brass.
    EXPECT_NE(rig.design.NameMemory(3, std::string(33, 'x')), std::nullopt);
    EXPECT_EQ(rig.design.UndoLabel(), "Name memory 3");
    rig.design.Undo();
    EXPECT_EQ(rig.library.NameOf(3), "");

    // A redo over another panel's name is refused too.
    OtherPanel other(rig);
    other.tambrel.library.SetName(3, "Theirs");
    rig.design.Redo();
    EXPECT_EQ(rig.library.NameOf(3), "Theirs");
    EXPECT_EQ(rig.platform.problems.size(), 1u);
    // The refused redo is dropped from the history and not kept for another try.
    EXPECT_EQ(rig.design.RedoLabel(), std::nullopt);
}

} // namespace
} // namespace tambrel::testing
