// Patch files and the command line's export and import, with no window system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/BankChoice.h"
#include "app/PatchCommands.h"
#include "core/bank_fixture.h"
#include "library/MemoryNames.h"
#include "library/PatchFile.h"
#include "memory/PatchRanges.h"

namespace tambrel::testing {
namespace {

// Checks that a patch survives the trip to JSON text and back, that unsuitable text is refused
// with a message saying why, and that export and import change only what they should. GoldenPatch
// and the golden file on disk are two fixed forms of one patch, and GoldenWith edits a copy of
// that file's text to make the variants. The command tests write a bank into a temporary folder,
// run a command on it and read the files back. The last test adds the choice between a remembered
// bank and the panel's own.
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A patch whose every value differs from its neighbours', inside each field's range.
Patch GoldenPatch() {
    // The note sign lies outside ASCII, so the comparisons also cover a name's UTF-8 bytes in the
    // file.
    Patch patch{{}, "Fat bass ♪"};
    int n = 0;
    for (const auto& f : kPatchRecordLayout) {
        // Reserved words are passed over before n is raised, so they stay zero and do not shift
        // the values of the fields after them.
        if (f.rule == Stored::Reserved) continue;
        const auto range = StoredRangeOf(f);
        // Steps of 37, wrapped to the size of the range: in a field of 0 to 127, n from 0 to 4
        // gives 0, 37, 74, 111 and 20 (148 - 128). In a field of 0 to 1 the value is 1 when n is
        // odd. As n runs on from field to field, a change in the layout's order or in the step
        // gives other values, and the golden file no longer matches.
        patch.record[f] = static_cast<std::int16_t>(range.min + (n++ * 37) % (range.max - range.min + 1));
    }
    return patch;
}

// Every value at one end of its range: the lowest, or with `high` the highest.
Patch Extreme(bool high) {
    // The name goes to its limits too: 32 characters is the longest allowed, and empty means no
    // name.
    Patch patch{{}, high ? std::string(32, 'z') : std::string()};
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved)
            patch.record[f] = static_cast<std::int16_t>(high ? StoredRangeOf(f).max : StoredRangeOf(f).min);
    return patch;
}

// The golden file with one line changed: the first line holding `from` has it replaced by `to`.
std::string GoldenWith(const std::string& from, const std::string& to) {
    std::string text = Text(ReadBytes(TAMBREL_PATCH_GOLDEN));
    const auto at = text.find(from);
    // Without this check, replace would throw std::out_of_range at npos, which does not tell which
    // text was missing.
    if (at == std::string::npos) throw std::runtime_error("not in the golden file: " + from);
    return text.replace(at, from.size(), to);
}

TEST(PatchFile, ThePatchIsWrittenAsTheGoldenFileAndReadBack) {
    const Bytes golden = ReadBytes(TAMBREL_PATCH_GOLDEN);
    // The text must match byte for byte, so a change in key order or spacing fails here even if
    // the file would still read back.
    EXPECT_EQ(EncodePatch(GoldenPatch()), Text(golden));
    const auto read = DecodePatch(golden);
    ASSERT_TRUE(read.patch) << read.problem;
    EXPECT_EQ(read.patch->record, GoldenPatch().record);
    EXPECT_EQ(read.patch->name, GoldenPatch().name);
}

TEST(PatchFile, ExtremeValuesComeBackAsTheyWentThroughAFile) {
    TempFolder folder;
    for (bool high : {false, true}) {
        // Both rounds use the same path, so the second write has to replace an existing file.
        const std::string path = folder.path() + "/extreme.tbpatch";
        ASSERT_EQ(WritePatchFile(path, Extreme(high)), std::nullopt);
        const auto read = ReadPatchFile(path);
        ASSERT_TRUE(read.patch) << read.problem;
        EXPECT_EQ(read.patch->record, Extreme(high).record);
        EXPECT_EQ(read.patch->name, Extreme(high).name);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"extreme.tbpatch"}); // no new file left beside it
}

TEST(PatchFile, AFileThatIsNotSuchAPatchIsRefusedSayingWhatIsWrong) {
    Memory memory;
    memory(0) = GoldenPatch().record;
    const Bytes bank = EncodeBank(memory, {});
    // The padding is a JSON string put before the values, so the text stays well formed and its
    // size is the only thing wrong with it.
    std::string huge =
        GoldenWith("\"values\": {", "\"padding\": \"" + std::string(kPatchFileMaxBytes, ' ') + "\", \"values\": {");
    const std::pair<std::string, std::string> cases[] = {
        {"", "it is not a patch file: it is not JSON text"},
        {"A = 119", "it is not a patch file: it is not JSON text"},
        {"[1, 2]", "it is not a patch file: its JSON text is not an object"},
        {std::string(bank.begin(), bank.end()), "it holds binary data, as a memory bank does"},
        {huge, "it is larger than 64 KB"},
        {GoldenWith("\"Tambrel patch\"", "\"Other patch\""), "it is not a patch file: its \"format\" is not"},
        {GoldenWith("\"version\": 1", "\"version\": 2"), "it is a patch file of version 2; this panel reads version 1"},
        {GoldenWith("\"version\": 1", "\"version\": \"1\""), "its \"version\" is missing or not a whole number"},
        {GoldenWith("\"name\": \"Fat bass ♪\"", "\"name\": 7"), "its \"name\" is missing or not text"},
        {GoldenWith("\"name\": \"Fat bass ♪\"", "\"name\": \"a\\nb\""), "its name cannot be"},
        {GoldenWith("\"Cutoff\":", "\"Cut\":"), "the value \"Cutoff\" is missing"},
        {GoldenWith("\"Cutoff\": ", "\"Cutoff\": 16384, \"x\": "),
         "the value \"Cutoff\" is 16384, outside its range 0 to 16383"},
        {GoldenWith("\"A\": ", "\"A\": -1, \"x\": "), "the value \"A\" is -1, outside its range 0 to 127"},
        {GoldenWith("\"LP\": ", "\"LP\": 2, \"x\": "), "the value \"LP\" is 2, outside its range 0 to 1"},
        {GoldenWith("\"NoteOffset\": ", "\"NoteOffset\": 32768, \"x\": "),
         "the value \"NoteOffset\" is 32768, outside"},
        {GoldenWith("\"Volume\": ", "\"Volume\": 1.5, \"x\": "), "the value \"Volume\" is not a whole number"},
        {GoldenWith("\"Volume\": ", "\"Volume\": true, \"x\": "), "the value \"Volume\" is not a whole number"},
        // A key given twice: which of its values counts is anybody's guess.
        {GoldenWith("\"Cutoff\": ", "\"Cutoff\": 100, \"Cutoff\": "), "the key \"Cutoff\" is given twice"},
        {GoldenWith("\"Cutoff\": ", "\"Cut\\u006fff\": 100, \"Cutoff\": "), "the key \"Cutoff\" is given twice"},
        {GoldenWith("\"format\"", "\"name\": \"Other\", \"format\""), "the key \"name\" is given twice"},
        {GoldenWith("\"format\"", "\"LFO\": {\"rate\": 3, \"rate\": 4}, \"format\""),
         "the key \"rate\" is given twice"},
        // Half of a character's surrogate pair, alone: the name would not come back as written.
        {GoldenWith("\"name\": \"Fat bass ♪\"", "\"name\": \"Fat \\ud800bass\""),
         "its name cannot be: it holds half of a character"},
        {GoldenWith("\"name\": \"Fat bass ♪\"", "\"name\": \"Fat bass \\udfb9\""),
         "its name cannot be: it holds half of a character"},
        {GoldenWith("\"name\": \"Fat bass ♪\"", "\"name\": \"Fat bass \\ud83c\""),
         "its name cannot be: it holds half of a character"},
        {GoldenWith("\"name\": \"Fat bass ♪\"", "\"name\": \"a\\u2028b\""), "its name cannot be"},
    };
    for (const auto& [text, problem] : cases) {
        const auto read = DecodePatch(BytesOf(text));
        EXPECT_FALSE(read.patch) << problem;
        // rfind from position 0 can match only at the very start, so each expected text is a
        // prefix and the message may go on after it.
        EXPECT_EQ(read.problem.rfind(problem, 0), 0u) << "wanted: " << problem << "\ngot: " << read.problem;
    }
    // What a later version may add is passed over, its keys too where they are the patch's own
    // in another object; a whole surrogate pair is a character like any other.
    const auto extra =
        DecodePatch(BytesOf(GoldenWith("\"format\"", "\"LFO\": {\"rate\": 3, \"name\": \"x\", "
                                                     "\"values\": [{\"A\": 1}, {\"A\": 2}]}, \"format\"")));
    ASSERT_TRUE(extra.patch) << extra.problem;
    EXPECT_EQ(extra.patch->record, GoldenPatch().record);
    // The two escapes make one character: 0x10000 + 0x3C * 0x400 + 0x1B9 is U+1F3B9, the keyboard
    // the name is compared with below. The escaped quotes must come back as plain ones.
    const auto piano =
        DecodePatch(BytesOf(GoldenWith("\"name\": \"Fat bass ♪\"", "\"name\": \"\\ud83c\\udfb9 \\\"k\\\"\"")));
    ASSERT_TRUE(piano.patch) << piano.problem;
    EXPECT_EQ(piano.patch->name, "🎹 \"k\"");
    TempFolder folder;
    EXPECT_EQ(ReadPatchFile(folder.path() + "/none.tbpatch").problem, "there is no such file");
    EXPECT_EQ(ReadPatchFile(folder.path()).problem, "could not read it: it is a folder");
}

// A temporary folder and the bank path inside it. The bank file is not created here; each test
// writes what it needs there before calling run.
struct CommandRig {
    TempFolder folder;
    std::string patch(const char* name) const { return folder.path() + "/" + name; }
    CommandOutcome run(PatchCommand::Kind kind, int memory, const std::string& file) {
        return RunPatchCommand({kind, memory, file}, folder.bank());
    }
};

TEST(PatchCommands, ExportWritesTheMemoryWithItsNameAndImportStoresItKeepingTheBanksOtherBytes) {
    CommandRig rig;
    // The 50 bytes beyond the bank's size stand for data that another program put after the slots.
    Bytes bank = Pattern(kBankBytes + 50, 9);
    // Slot 3 holds the golden patch, with reserved words of another tool.
    Memory memory;
    memory(3) = GoldenPatch().record;
    for (int w = 40; w < 44; ++w)
        memory(3).words[w] = static_cast<std::int16_t>(1000 + w);
    // The pattern is passed as the base, so its bytes remain around the patches; the loop below
    // relies on them to notice stray writes.
    bank = EncodeBank(memory, bank);
    WriteBytes(rig.folder.bank(), bank);
    WriteBytes(NamesPathOf(rig.folder.bank()), BytesOf("3\tFat bass ♪\n"));

    const auto exported = rig.run(PatchCommand::Kind::Export, 3, rig.patch("out.tbpatch"));
    EXPECT_EQ(exported.exitCode, 0) << exported.error;
    // The bank record carries no name, so a match with the golden file shows that the name came
    // from the names file. It also shows that words 40 to 43, set to 1040 to 1043 above, are not
    // exported.
    EXPECT_EQ(ReadBytes(rig.patch("out.tbpatch")), ReadBytes(TAMBREL_PATCH_GOLDEN));

    const auto imported = rig.run(PatchCommand::Kind::Import, 12, rig.patch("out.tbpatch"));
    EXPECT_EQ(imported.exitCode, 0) << imported.error;
    const Bytes after = ReadBytes(rig.folder.bank());
    Memory back;
    DecodeBank(after, back);
    EXPECT_EQ(back(12), GoldenPatch().record); // its own reserved words: zero
    // Every byte but slot 12's patch is as it was.
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Slots start 1024 bytes apart and a patch takes the first 104, so only bytes 12288 to
        // 12391 may differ.
        if (i < 12 * 1024 || i >= 12 * 1024 + 104) {
            ASSERT_EQ(after[i], bank[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(Text(ReadBytes(NamesPathOf(rig.folder.bank()))), "3\tFat bass ♪\n12\tFat bass ♪\n");
}

TEST(PatchCommands, ARefusedImportExitsWith1AndLeavesTheBankAsItWas) {
    CommandRig rig;
    const Bytes bank = EncodeBank(Memory{}, Pattern(kBankBytes, 4));
    WriteBytes(rig.folder.bank(), bank);
    WriteBytes(rig.patch("bad.tbpatch"), BytesOf(GoldenWith("\"Cutoff\":", "\"Cut\":")));
    const auto bad = rig.run(PatchCommand::Kind::Import, 1, rig.patch("bad.tbpatch"));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.error.find("the value \"Cutoff\" is missing"), std::string::npos) << bad.error;
    // The bank itself is offered as the patch file, and its binary content must be refused before
    // anything is stored.
    const auto banked = rig.run(PatchCommand::Kind::Import, 1, rig.folder.bank());
    EXPECT_EQ(banked.exitCode, 1);
    EXPECT_NE(banked.error.find("as a memory bank does"), std::string::npos) << banked.error;
    EXPECT_EQ(ReadBytes(rig.folder.bank()), bank);
    auto names = rig.folder.names();
    // Directory listings come in no fixed order, so the names are sorted before the comparison.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Default.TBR", "bad.tbpatch"})); // no names file made

    // A bank that cannot be read is not stored into, and nothing is exported from it.
    CommandRig unreadable;
    // A folder in the bank's place makes reading it fail, whatever rights the test runs with.
    std::filesystem::create_directory(unreadable.folder.bank());
    ASSERT_EQ(WritePatchFile(unreadable.patch("p.tbpatch"), GoldenPatch()), std::nullopt);
    EXPECT_EQ(unreadable.run(PatchCommand::Kind::Import, 1, unreadable.patch("p.tbpatch")).exitCode, 1);
    EXPECT_EQ(unreadable.run(PatchCommand::Kind::Export, 1, unreadable.patch("q.tbpatch")).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(unreadable.patch("q.tbpatch")));
}

TEST(PatchCommands, AMemoryOfAForeignBankIsExportedAsThePanelShowsItOnceRecalled) {
    CommandRig rig;
    Memory memory;
    // 300 tells three rules apart: A is brought down to its maximum of 127, NoteOffset keeps 300
    // as it lies inside its range, and LP becomes 0 rather than its upper limit of 1.
    memory(0).words.fill(300);
    WriteBytes(rig.folder.bank(), EncodeBank(memory, {}));
    ASSERT_EQ(rig.run(PatchCommand::Kind::Export, 0, rig.patch("p.tbpatch")).exitCode, 0);
    const auto read = ReadPatchFile(rig.patch("p.tbpatch"));
    ASSERT_TRUE(read.patch) << read.problem;
    PatchRecord shown;
    // AsThePanelHoldsIt leaves reserved words as they are, here 300. Taking only the panel's
    // fields leaves them out, as the patch file does.
    TakePanelFields(shown, AsThePanelHoldsIt(memory(0)));
    EXPECT_EQ(read.patch->record, shown);
    EXPECT_EQ(read.patch->record[PatchFieldOf("sA")], 127);
    EXPECT_EQ(read.patch->record[PatchFieldOf("cLP")], 0);
    EXPECT_EQ(read.patch->record[PatchFieldOf("tNoteOffset")], 300);
}

TEST(BankInUse, TheRememberedBankIsUsedWhileItIsThereAndTheOwnBankWhenItIsGone) {
    // The configuration folder is moved here before the first RememberedBank call, so the test
    // starts with nothing remembered.
    TempFolder folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    const std::string own = folder.bank();
    const std::string other = folder.path() + "/Other.TBR";
    EXPECT_EQ(RememberedBank(), "");
    RememberBank(other);
    EXPECT_EQ(RememberedBank(), other);

    // An empty path stands for the panel's own bank. An empty notice means there is nothing to
    // tell the user.
    EXPECT_EQ(ChooseBank("", own).path, "");
    const auto gone = ChooseBank(other, own);
    EXPECT_EQ(gone.path, "");
    EXPECT_NE(gone.notice.find("\"" + other + "\" used last time is gone"), std::string::npos) << gone.notice;
    // An empty file is enough: the choice depends on the file being there, not on what it holds.
    WriteBytes(other, {});
    EXPECT_EQ(ChooseBank(other, own).path, other);
    EXPECT_EQ(ChooseBank(other, own).notice, "");
    WriteBytes(own, {});
    EXPECT_EQ(ChooseBank(own, own).path, ""); // the own bank, which may start from another

    // The command line works on the remembered bank.
    Memory memory;
    memory(2) = GoldenPatch().record;
    // The empty file from above now gets real slots, since the export has to read memory 2 from
    // it.
    WriteBytes(other, EncodeBank(memory, {}));
    EXPECT_EQ(
        RunPatchCommand({PatchCommand::Kind::Export, 2, folder.path() + "/p.tbpatch"}, ChooseBank(other, own).path)
            .exitCode,
        0);
    EXPECT_EQ(ReadPatchFile(folder.path() + "/p.tbpatch").patch->record, GoldenPatch().record);
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace tambrel::testing
