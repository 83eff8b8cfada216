// Names of the memories, other banks and patches set as a Recall sets them, on the panel without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "design/Caption.h"
#include "library/BankSwitch.h"
#include "library/MemoryNames.h"
#include "memory/PatchRanges.h"
#include "memory/StoreRecall.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A started panel on the bank of its temporary folder.
struct StartedRig : Rig {
    StartedRig() { tambrel.Form_Load(); }
    PatchLibrary& library = tambrel.library;
    std::string names() const { return NamesPathOf(folder.bank()); }
};

TEST(MemoryNames, ANameIsOneLineOfUpTo32CharactersOfAnyText) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"Fat bass", true},
        {"", true},                                // takes the name away
        {"Ünïcödé ♪ 低音 🎹", true},                // non-ASCII kept
        {std::string(32, 'x'), true},              //
        {std::string(32, '\xC3') + "", false},     // not UTF-8
        {"\xC3\xA9" + std::string(31, 'x'), true}, // 32 characters, 33 bytes
        {std::string(33, 'x'), false},             //
        {"two\nlines", false},                     //
        {"a\ttab", false},                         // the tab parts number from name on file
        {"cr\r", false},                           //
        {"\xED\xA0\x80", false},                   // a surrogate
        {"\xC0\xAF", false},                       // an overlong form
        {"next\xC2\x85line", false},               // U+0085, the next-line control
        {"a\xC2\x9F", false},                      // another control of the range U+0080 to U+009F
        {"line\xE2\x80\xA8separator", false},      // U+2028
        {"paragraph\xE2\x80\xA9", false},          // U+2029
        {"\xE2\x80\xAE"
         "ssab",
         false},                                     // U+202E turns the text around on the screen
        {"a\xE2\x80\x8F", false},                    // U+200F, the right-to-left mark
        {"\xE2\x81\xA6isolated\xE2\x81\xA9", false}, // U+2066 to U+2069
        {"\xD8\x9C", false},                         // U+061C, the Arabic letter mark
        {"no\xC2\xA0"
         "break",
         true},                     // a no-break space is text
        {"\xD7\x91\xD7\xA1", true}, // right-to-left letters are text
    };
    for (const auto& c : cases)
        EXPECT_EQ(!NameProblem(c.name).has_value(), c.ok) << c.name;
    EXPECT_NE(NameProblem(std::string(33, 'x'))->find("at most 32"), std::string::npos);
    EXPECT_EQ(NameProblem("a\xE2\x80\xA8"
                          "b"),
              NameProblem("a\nb"))
        << "a line break whatever its kind";
    EXPECT_NE(NameProblem("\xE2\x80\xAE")->find("direction"), std::string::npos);
}

TEST(MemoryNames, TheFileIsOneLinePerNamedSlotAndReadsBackAsWritten) {
    SlotNames names;
    names[0] = "Init";
    names[7] = "Fat bass";
    names[20] = "Ünïcödé ♪";
    EXPECT_EQ(EncodeNames(names), "0\tInit\n7\tFat bass\n20\tÜnïcödé ♪\n");
    const auto back = DecodeNames(EncodeNames(names));
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.names, names);
    // Written by other tools: a byte-order mark, line ends of another system, blank lines, no last line end.
    const auto other = DecodeNames("\xEF\xBB\xBF"
                                   "7\tFat bass\r\n\r\n3\tLead");
    EXPECT_EQ(other.problem, "");
    EXPECT_EQ(other.names[7], "Fat bass");
    EXPECT_EQ(other.names[3], "Lead");
}

TEST(MemoryNames, TextThatIsNotANamesFileSaysWhichLineIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"7 Fat bass\n", "line 1: it is not a memory number"},
        {"0\tA\n21\tB\n", "line 2: it is not a memory number"},
        {"-1\tA\n", "line 1: it is not a memory number"},
        {"x7\tA\n", "line 1: it is not a memory number"},
        {"3\tA\n3\tB\n", "line 2: memory 3 is named twice"},
        {"3\tA\tB\n", "line 1: a name is one line"},
        {"3\t\xFF\n", "line 1: the name is not UTF-8"},
        {"3\tA\n5\tB\xE2\x80\xA8"
         "C\n",
         "line 2: a name is one line"},
        {"5\t\xE2\x80\xAE"
         "C\n",
         "line 1: a name cannot hold"},
    };
    for (const auto& [text, problem] : cases)
        EXPECT_EQ(DecodeNames(text).problem.rfind(problem, 0), 0u) << text << ": " << DecodeNames(text).problem;
}

TEST(MemoryNames, ANameIsSavedBesideTheBankAndAStoreKeepsItWhileTheBankBytesStayTheSame) {
    StartedRig rig;
    EXPECT_EQ(rig.library.NameOf(7), "");
    EXPECT_FALSE(std::filesystem::exists(rig.names())); // no names, no file
    rig.panel.buttonArray("kMemStore").userClick(7);
    const Bytes bank = ReadBytes(rig.folder.bank());
    int changes = 0;
    rig.library.Changed = [&] { ++changes; };

    EXPECT_EQ(rig.library.SetName(7, "Fat bass"), std::nullopt);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Text(ReadBytes(rig.names())), "7\tFat bass\n");
    EXPECT_EQ(ReadBytes(rig.folder.bank()), bank);
    EXPECT_NE(rig.library.SetName(7, "two\nlines"), std::nullopt);
    EXPECT_EQ(rig.library.NameOf(7), "Fat bass");
    EXPECT_EQ(changes, 1);

    rig.panel.slider("sCutoff").setValue(900);
    rig.panel.buttonArray("kMemStore").userClick(7);
    EXPECT_EQ(rig.library.NameOf(7), "Fat bass");
    EXPECT_EQ(rig.tambrel.design.Origin(), 7);
    EXPECT_EQ(rig.tambrel.design.CaptionState().name, "Fat bass"); // the caption names the memory
    rig.panel.buttonArray("kMemLoad").userClick(3);
    EXPECT_EQ(rig.tambrel.design.Origin(), 3);

    // A fresh panel on the same bank reads the name; a name given by another panel shows at once.
    StartedRig other;
    WriteBytes(other.folder.bank(), ReadBytes(rig.folder.bank()));
    WriteBytes(other.names(), ReadBytes(rig.names()));
    other.library.LoadNames();
    EXPECT_EQ(other.library.NameOf(7), "Fat bass");
    EXPECT_EQ(rig.library.SetName(2, "Pad"), std::nullopt);
    WriteBytes(other.names(), BytesOf("7\tFat bass\n9\tNoise\n"));
    EXPECT_EQ(other.library.NameOf(9), "Noise");
    EXPECT_TRUE(rig.platform.problems.empty() && other.platform.problems.empty());
}

TEST(MemoryNames, TwoPanelsNamingMemoriesOfOneBankKeepEachOthersNames) {
    StartedRig a;
    Rig bRig;
    bRig.platform.folder = a.folder.path();
    bRig.tambrel.Form_Load();
    EXPECT_EQ(a.library.SetName(1, "One"), std::nullopt);
    EXPECT_EQ(bRig.tambrel.library.SetName(2, "Two"), std::nullopt);
    EXPECT_EQ(a.library.SetName(3, "Three"), std::nullopt);
    EXPECT_EQ(Text(ReadBytes(a.names())), "1\tOne\n2\tTwo\n3\tThree\n");
}

TEST(MemoryNames, ANamesFileThatCannotBeReadIsReportedOnceAndNeverWrittenOver) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a line of another tool",
         [](const std::string& p) { WriteBytes(p, BytesOf("7\tFat bass\nsomething else\n")); }},
        {"too large", [](const std::string& p) { WriteBytes(p, Bytes(kNamesFileMaxBytes + 1, 'x')); }},
    };
    for (const auto& c : cases) {
        Rig rig;
        const std::string path = NamesPathOf(rig.folder.bank());
        c.make(path);
        const auto before = std::filesystem::is_regular_file(path) ? ReadBytes(path) : Bytes{};
        rig.tambrel.Form_Load();
        ASSERT_EQ(rig.platform.problems.size(), 1u) << c.what;
        EXPECT_NE(rig.platform.problems[0].find("Could not read the memory names"), std::string::npos) << c.what;
        EXPECT_EQ(rig.tambrel.library.NameOf(7), "") << c.what;
        EXPECT_EQ(rig.tambrel.library.SetName(7, "Other"), std::nullopt) << c.what;
        EXPECT_EQ(rig.platform.problems.size(), 2u) << c.what; // the save that was not made is told
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(ReadBytes(path), before) << c.what;
        }
        rig.panel.buttonArray("kMemStore").userClick(7); // the bank itself goes on working
        EXPECT_EQ(rig.platform.problems.size(), 2u) << c.what;
    }
}

TEST(BankSwitch, OpeningABankKeepsThePanelAndItsStoresGoThereWithItsNames) {
    StartedRig rig;
    TempFolder other;
    const std::string otherBank = other.path() + "/Other.TBR";
    const Bytes foreign = EncodeBank(Memory{}, Pattern(kBankBytes + 100, 3)); // other tools' bytes beside empty slots
    WriteBytes(otherBank, foreign);
    WriteBytes(NamesPathOf(otherBank), BytesOf("5\tBrass\n"));
    rig.panel.slider("sCutoff").setValue(1234);
    const auto panel = rig.library.PanelPatch();
    rig.take();

    int changes = 0;
    rig.library.Changed = [&] { ++changes; };
    EXPECT_TRUE(rig.library.OpenBank(otherBank));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.library.BankPath(), otherBank);
    EXPECT_EQ(rig.library.PanelPatch(), panel);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.library.NameOf(5), "Brass");

    rig.panel.buttonArray("kMemStore").userClick(6);
    const Bytes after = ReadBytes(otherBank);
    EXPECT_EQ(Bytes(after.begin() + 6 * 1024 + 104, after.end()),
              Bytes(foreign.begin() + 6 * 1024 + 104, foreign.end()));
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 6 * 1024), Bytes(foreign.begin(), foreign.begin() + 6 * 1024));
    EXPECT_FALSE(std::filesystem::exists(rig.folder.bank()) &&
                 ReadBytes(rig.folder.bank()) == after); // the first bank was not written
    EXPECT_TRUE(rig.platform.problems.empty());

    // A bank that is not there or cannot be read leaves the panel on the one it has.
    EXPECT_FALSE(rig.library.OpenBank(other.path() + "/Gone.TBR"));
    EXPECT_FALSE(rig.library.OpenBank(other.path()));
    const std::string text = other.path() + "/notes.txt"; // a store would write over its first bytes
    WriteBytes(text, BytesOf(std::string(200, 'x')));
    EXPECT_FALSE(rig.library.OpenBank(text));
    EXPECT_EQ(rig.library.BankPath(), otherBank);
    ASSERT_EQ(rig.platform.problems.size(), 3u);
    EXPECT_NE(rig.platform.problems[2].find("not patch memories"), std::string::npos);
    EXPECT_NE(rig.platform.problems[0].find("there is no such file"), std::string::npos);
}

TEST(BankSwitch, SaveAsWritesACopyWithItsForeignBytesAndNamesThenWorksOnIt) {
    StartedRig rig;
    const Bytes foreign = Pattern(kBankBytes + 333, 5);
    WriteBytes(rig.folder.bank(), foreign);
    rig.tambrel.Form_Load(); // the bank with other tools' bytes
    rig.panel.slider("sCutoff").setValue(77);
    rig.panel.buttonArray("kMemStore").userClick(4);
    EXPECT_EQ(rig.library.SetName(4, "Keep"), std::nullopt);
    const Bytes original = ReadBytes(rig.folder.bank());

    TempFolder other;
    const std::string copy = other.path() + "/Copy.TBR";
    EXPECT_TRUE(rig.library.SaveBankAs(copy));
    EXPECT_EQ(ReadBytes(copy), original);
    EXPECT_EQ(Text(ReadBytes(NamesPathOf(copy))), "4\tKeep\n");
    EXPECT_EQ(rig.library.BankPath(), copy);

    rig.panel.buttonArray("kMemStore").userClick(9);
    EXPECT_EQ(ReadBytes(rig.folder.bank()), original); // the stores go to the copy now
    EXPECT_NE(ReadBytes(copy), original);
    EXPECT_TRUE(rig.platform.problems.empty());
}

TEST(BankSwitch, StoresThatCouldNotBeSavedKeepThePanelOnItsBankUntilSavedAsAnother) {
    StartedRig rig;
    std::filesystem::remove(rig.folder.bank());
    std::filesystem::create_directory(rig.folder.bank()); // every save of the bank now fails
    rig.panel.buttonArray("kMemStore").userClick(2);
    rig.platform.problems.clear();
    TempFolder other;
    const std::string otherBank = other.path() + "/Other.TBR";
    WriteBytes(otherBank, Bytes(kBankBytes, 0));

    EXPECT_FALSE(rig.library.OpenBank(otherBank));
    ASSERT_EQ(rig.platform.problems.size(), 1u);
    EXPECT_NE(rig.platform.problems[0].find("Save bank as"), std::string::npos);
    EXPECT_EQ(rig.library.BankPath(), rig.folder.bank());

    const std::string kept = other.path() + "/Kept.TBR";
    EXPECT_TRUE(rig.library.SaveBankAs(kept));
    Memory read;
    EXPECT_TRUE(MemOpenFile(read, kept).ok);
    EXPECT_EQ(read(2), rig.tambrel.memory.memory()(2));
    EXPECT_TRUE(rig.library.OpenBank(otherBank)); // nothing left to lose
}

TEST(BankSwitch, TheCaptionNamesTheBankWhenItIsNotThePanelsOwn) {
    StartedRig rig;
    TempFolder other;
    const std::string live = other.path() + "/Live.TBR";
    WriteBytes(live, Bytes(kBankBytes, 0));
    WriteBytes(NamesPathOf(live), BytesOf("7\tFat bass\n"));
    auto caption = [&] { return PanelCaption(rig.tambrel.design.CaptionState(), {OutputStatus::NoOutput, ""}); };
    EXPECT_EQ(caption(), "Tambrel controller - memory 0 - no MIDI output");
    ASSERT_TRUE(rig.library.OpenBank(live));
    rig.panel.buttonArray("kMemLoad").userClick(7);
    rig.panel.slider("sCutoff").setValue(99);
    EXPECT_EQ(caption(), "Tambrel controller - memory 7: Fat bass* - Live.TBR - no MIDI output");
    ASSERT_TRUE(rig.library.OpenBank(rig.folder.bank())); // the panel's own, by its path
    EXPECT_EQ(caption(), "Tambrel controller - memory 7* - no MIDI output");
}

TEST(PatchImport, SetsThePanelAsARecallDoesInOneUndoStepAndEndsWithTheWholePatch) {
    StartedRig rig;
    PatchRecord patch = AsThePanelHoldsIt(PatchRecord{});
    patch[PatchFieldOf("sA")] = 100; // the global attack at 27: copied into the oscillators, which then take their own
    patch[PatchFieldOf("sCutoff")] = 16383;
    patch[PatchFieldOf("cSaw2")] = 1;
    patch[PatchFieldOf("tNoteOffset")] = -5;

    // What a Recall of the same patch sends, on a panel of its own.
    StartedRig recalled;
    recalled.tambrel.memory.memory()(11) = patch;
    recalled.take();
    recalled.panel.buttonArray("kMemLoad").userClick(11);
    rig.take();
    rig.tambrel.design.Import(patch);

    EXPECT_EQ(rig.take(), recalled.take());
    EXPECT_EQ(rig.library.PanelPatch(), patch);
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "-5");
    auto& design = rig.tambrel.design;
    EXPECT_EQ(design.Origin(), 0); // the panel still came from memory 0, changed
    EXPECT_TRUE(design.Changed());
    EXPECT_EQ(design.UndoLabel(), "Import patch");
    design.Undo();
    EXPECT_FALSE(design.Changed());
    EXPECT_EQ(design.UndoLabel(), std::nullopt);
}

TEST(PatchRanges, AFieldHoldsWhatItsControlCanShowAndThePanelsPatchStaysInside) {
    EXPECT_EQ(StoredRangeOf(PatchFieldOf("sA")).min, 0);
    EXPECT_EQ(StoredRangeOf(PatchFieldOf("sA")).max, 127);
    EXPECT_EQ(StoredRangeOf(PatchFieldOf("sCutoff")).max, 16383);
    EXPECT_EQ(StoredRangeOf(PatchFieldOf("cHold")).max, 1);
    EXPECT_EQ(StoredRangeOf(PatchFieldOf("tNoteOffset")).min, -32768);
    // A foreign bank's numbers, as a recall brings them onto the panel.
    PatchRecord wild;
    wild.words.fill(-32768);
    wild[PatchFieldOf("cLP")] = 2;
    wild[PatchFieldOf("cHP")] = 1;
    const auto held = AsThePanelHoldsIt(wild);
    EXPECT_EQ(held[PatchFieldOf("sA")], 0);
    EXPECT_EQ(held[PatchFieldOf("sCutoff")], 0);
    EXPECT_EQ(held[PatchFieldOf("cLP")], 0);
    EXPECT_EQ(held[PatchFieldOf("cHP")], 1);
    EXPECT_EQ(held[PatchFieldOf("tNoteOffset")], -32768);
    EXPECT_EQ(held.words[40], -32768); // a reserved word
}

} // namespace
} // namespace tambrel::testing
