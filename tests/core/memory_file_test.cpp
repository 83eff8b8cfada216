/*
 * Checks that a bank of 21 patch records keeps its bytes through loading, saving, sharing between
 * processes and interrupted writes. The bank tests work in a temporary folder: they put known
 * bytes there, load or fill a Memory, save it, and compare the file with bytes worked out by hand.
 * Two parts of a Memory steer a save: storedSinceRead marks the slots to write into a bank that
 * already has content, and unreadBank is filled when an existing bank could not be read, after
 * which a save is refused. Tests that need other processes or lesser rights fork a child or run a
 * lambda as an ordinary user, then judge its exit status or the text it returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

#include "bank_fixture.h"
#include "memory/BankFile.h"
#include "memory/PatchRecord.h"
#include "panel/Panel.h"
#include "sound/ControllerMap.h"

namespace tambrel::testing {
namespace {

// Lets a test address a word of a record by its control's name, so its position comes from the
// layout table and not from a number repeated here.
const PatchField& F(std::string_view control) { return PatchFieldOf(control); }

// Reads a little-endian word: the bytes 2C 01 give 0x012C, which is 300. The caller must make sure
// that at + 1 is still inside the buffer, since nothing is checked here.
std::uint16_t WordAt(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

TEST(PatchRecordLayout, FieldsLieEndToEndInRecordOrderWithTheirControlsAndRules) {
    std::set<std::string_view> controls;
    for (std::size_t i = 0; i < kPatchRecordLayout.size(); ++i) {
        const auto& f = kPatchRecordLayout[i];
        // Fields are two bytes wide without gaps, so the index alone gives the offset: entry 20
        // lies at byte 40. Reserved entries are held to this too, which is why the check comes
        // before they are skipped.
        EXPECT_EQ(f.offset, 2 * i);
        if (f.rule == Stored::Reserved) continue;
        // insert reports false for a name already in the set, so a control listed twice fails here
        // and not only in the count below.
        EXPECT_TRUE(controls.insert(f.control).second) << f.control;
        const bool slider = f.control.starts_with('s');
        // Comparing the two conditions for equality checks both directions: a slider must have a
        // slider rule, and a slider rule must belong to a name that starts with s.
        EXPECT_EQ(slider, f.rule == Stored::Inverted || f.rule == Stored::Direct) << f.control;
        EXPECT_EQ(f.control.starts_with('c'), f.rule == Stored::CheckBox) << f.control;
    }
    // 48 controls and the 4 reserved words make 52 words, the 104 bytes that a slot takes from its
    // record.
    EXPECT_EQ(controls.size(), 48u);
    EXPECT_EQ(std::count_if(kPatchRecordLayout.begin(), kPatchRecordLayout.end(),
                            [](const PatchField& f) { return f.rule == Stored::Inverted; }),
              20);

    // Offsets as the file has them, at the edges of every run of the record.
    const std::pair<const char*, std::size_t> offsets[] = {
        {"sA", 0},       {"sR3", 30},      {"tNoteOffset", 32}, {"sDetune2", 34}, {"sCutoff", 40}, {"cLP", 42},
        {"cBP", 46},     {"cSaw", 48},     {"cTri", 50},        {"cNoise3", 78},  {"sFA", 88},     {"sFR", 94},
        {"sFDepth", 96}, {"cReverse", 98}, {"sVolume", 100},    {"cHold", 102}};
    for (const auto& [control, offset] : offsets)
        EXPECT_EQ(F(control).offset, offset) << control;
    // field() drops the leading letter that tells the kind of control, so sA1 becomes A1.
    EXPECT_EQ(F("sA1").field(), "A1");
    EXPECT_EQ(F("tNoteOffset").field(), "NoteOffset");
    // Bytes 80 to 87 are entries 40 to 43. They have no control, yet they must stay in the table
    // so that sFA still lands on byte 88.
    for (std::size_t offset = 80; offset < 88; offset += 2)
        EXPECT_EQ(kPatchRecordLayout[offset / 2].rule, Stored::Reserved);
}

// Looks up each field's control on a real Panel through the accessor that fits its rule. A name
// the panel does not know, or knows as another kind of control, is expected to show up as a throw.
TEST(PatchRecordLayout, EachFieldMirrorsAControlOfThePanelAndEnvelopesStoreWhatTheySend) {
    Panel panel;
    for (const auto& f : kPatchRecordLayout) {
        const std::string name(f.control);
        switch (f.rule) {
        case Stored::Inverted:
        case Stored::Direct:
            EXPECT_NO_THROW(panel.slider(name)) << name;
            // The stored number of an envelope slider is the data value its own message carries.
            EXPECT_EQ(ControllerRowOf(name).rule == ValueRule::Inverted, f.rule == Stored::Inverted) << name;
            break;
        case Stored::CheckBox:
            EXPECT_NO_THROW(panel.checkBox(name)) << name;
            break;
        case Stored::NoteOffset:
            EXPECT_NO_THROW(panel.textBox(name)) << name;
            break;
        case Stored::Reserved:
            // A reserved word must carry no name, otherwise a lookup by control could reach it.
            EXPECT_TRUE(f.control.empty());
            break;
        }
    }
}

TEST(BankFile, ASaveIntoAnEmptyFolderWritesTheGoldenBytes) {
    TempFolder folder;
    Memory memory;
    // The values are chosen to show sign and byte order: -1 fills both bytes, 300 needs both, and
    // 0x1234 has two different bytes that would show a swap.
    memory(0)[F("sA")] = -1;
    memory(0)[F("sCutoff")] = 300;
    memory(1)[F("sA")] = 0x1234;
    memory(20)[F("cHold")] = 7;
    // Word 40 lies at byte 80 of the record, and -2 is FE FF on disk. A reserved word held in
    // memory is written out like the others.
    memory(20).words[40] = -2; // a reserved word

    // No storedSinceRead flag is set here. With no bank on disk there is nothing to keep, so the
    // slots are written from memory regardless of the flags.
    ASSERT_TRUE(MemSaveFile(memory, folder.bank()).ok);

    // The expected file starts as 21 records of zeros, so the comparison also proves that the
    // unused rest of each 1024-byte record is written as zero.
    Bytes expected(kBankBytes, 0);
    expected[0] = 0xFF, expected[1] = 0xFF;       // -1
    expected[40] = 0x2C, expected[41] = 0x01;     // 300
    expected[1024] = 0x34, expected[1025] = 0x12; // slot 1 at record 2
    expected[20480 + 102] = 0x07;                 // slot 20 at record 21, its last field
    expected[20480 + 80] = 0xFE, expected[20481 + 80] = 0xFF;
    EXPECT_EQ(ReadBytes(folder.bank()), expected);
}

TEST(BankFile, LoadTakesTheFirst104BytesOfEachRecordAndNothingElse) {
    TempFolder folder;
    // 21 records of foreign data and more after them: the slots come from the record starts only.
    const Bytes file = Pattern(kBankBytes + 999, 1);
    WriteBytes(folder.bank(), file);
    Memory memory;
    memory(4).words[0] = 55; // replaced, not merged
    ASSERT_TRUE(MemLoadFile(memory, folder.bank()).ok);
    // Word w of a slot lies at slot * 1024 + 2 * w, so word 20 of slot 4 is read from byte 4136.
    // The cast to unsigned matters: a stored -1 would otherwise be compared with 65535 and fail.
    for (int slot = 0; slot < kSlotCount; ++slot)
        for (std::size_t w = 0; w < kPatchFieldCount; ++w)
            ASSERT_EQ(static_cast<std::uint16_t>(memory(slot).words[w]), WordAt(file, slot * kRecordBytes + 2 * w))
                << "slot " << slot << " word " << w;
    // An empty unreadBank is what lets a later save through, so a load that succeeds must leave it
    // empty.
    EXPECT_TRUE(memory.unreadBank.empty());
}

TEST(BankFile, SaveKeepsEveryByteThatIsNotASlotsOwn) {
    TempFolder folder;
    const Bytes old = Pattern(kBankBytes + 333, 2); // with data after record 21
    WriteBytes(folder.bank(), old);
    Memory memory;
    ASSERT_TRUE(MemLoadFile(memory, folder.bank()).ok);
    // Word 42 is one of the reserved words. It is remembered after the load to show that the save
    // does not alter it in memory either.
    const auto reserved = memory(3).words[42];
    memory(3)[F("sCutoff")] = 300;
    // Without this flag the save would take slot 3 from the file and the new cutoff would be lost.
    // Writing to the record alone does not set it.
    memory.storedSinceRead[3] = true;
    ASSERT_TRUE(MemSaveFile(memory, folder.bank()).ok);

    Bytes expected = old;
    // Slot 3 starts at byte 3072 and the cutoff lies 40 bytes further on, so 300 changes bytes
    // 3112 and 3113. Everything else, the 333 bytes past the last record included, must equal the
    // old file.
    expected[3 * 1024 + 40] = 0x2C, expected[3 * 1024 + 41] = 0x01;
    EXPECT_EQ(ReadBytes(folder.bank()), expected);
    EXPECT_EQ(memory(3).words[42], reserved);
}

TEST(BankFile, AShortFileOfOddLengthReadsAsZeroBeyondItsEndAndGrowsToWholeRecords) {
    TempFolder folder;
    // The file has 2085 bytes, so slot 2 has only its bytes 0 to 36. Word 17 (bytes 34 and 35) is
    // whole, word 18 has just its low byte, and word 19 lies beyond the end.
    const std::size_t length = 2 * kRecordBytes + 37; // two records, and slot 2 cut inside a word
    const Bytes old = Pattern(length, 3);
    WriteBytes(folder.bank(), old);
    Memory memory;
    ASSERT_TRUE(MemLoadFile(memory, folder.bank()).ok);
    EXPECT_EQ(static_cast<std::uint16_t>(memory(2).words[17]), WordAt(old, 2048 + 34));
    EXPECT_EQ(memory(2).words[18], old[2048 + 36]); // the low byte from the file, the high byte zero
    EXPECT_EQ(memory(2).words[19], 0);
    for (int slot = 3; slot < kSlotCount; ++slot)
        EXPECT_EQ(memory(slot), PatchRecord{}) << slot;

    // Nothing was stored, yet the save still lengthens the file to 21 whole records. The old bytes
    // stay and the added ones are zero, as the load had already read them.
    ASSERT_TRUE(MemSaveFile(memory, folder.bank()).ok);
    Bytes expected = old;
    expected.resize(kBankBytes, 0);
    EXPECT_EQ(ReadBytes(folder.bank()), expected);
}

TEST(BankFile, AMissingFileIsCreatedEmptyAndEverySlotReadsZero) {
    TempFolder folder;
    Memory memory;
    // A leftover value that the load must clear: a missing bank gives zero slots, not the slots
    // that were in memory before.
    memory(0).words[0] = 9;
    ASSERT_TRUE(MemLoadFile(memory, folder.bank()).ok);
    EXPECT_TRUE(std::filesystem::exists(folder.bank()));
    // The load only creates the file and leaves it at zero bytes; the full 21 records appear with
    // the first save.
    EXPECT_EQ(std::filesystem::file_size(folder.bank()), 0u);
    EXPECT_EQ(memory.records, Memory{}.records);
}

TEST(BankFile, SavingThenLoadingGivesBackEverySlotReservedWordsIncluded) {
    TempFolder folder;
    Memory memory;
    // A fixed seed gives the same words in each run, so a failure can be repeated. The cast keeps
    // the low 16 bits, which brings in negative values as well.
    std::mt19937 random(7);
    for (auto& record : memory.records)
        for (auto& word : record.words)
            word = static_cast<std::int16_t>(random());
    ASSERT_TRUE(MemSaveFile(memory, folder.bank()).ok);
    Memory loaded;
    ASSERT_TRUE(MemLoadFile(loaded, folder.bank()).ok);
    EXPECT_EQ(loaded.records, memory.records);
}

TEST(BankFile, ASaveWritesThroughASymbolicLinkAndKeepsThePermissions) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() + "/banks");
    const std::string target = folder.path() + "/banks/mine.TBR";
    WriteBytes(target, Pattern(kBankBytes, 4));
    ::chmod(target.c_str(), 0640);
    // The link's target is relative, so it resolves against the folder that holds the link and not
    // against the process's working directory.
    std::filesystem::create_symlink("banks/mine.TBR", folder.bank());

    Memory memory;
    ASSERT_TRUE(MemLoadFile(memory, folder.bank()).ok);
    memory(0)[F("sA")] = -1;
    memory.storedSinceRead[0] = true;
    ASSERT_TRUE(MemSaveFile(memory, folder.bank()).ok);

    // A rename over the link's own path would replace the link with a plain file and leave
    // mine.TBR untouched. The save therefore has to follow the link first, and the next check
    // looks for the new byte in the target.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.bank()));
    EXPECT_EQ(ReadBytes(target)[0], 0xFF);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits. Since a save
    // puts a new file in place, 0640 survives only if it is carried over from the old one.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path() + "/banks")->path().filename(), "mine.TBR");
}

TEST(BankFile, ANewBankGetsTheUsualPermissionsOfANewFile) {
    TempFolder folder;
    // The umask belongs to the whole process, so the old one is kept and put back for the tests
    // that follow. Under 022 a file asked for with 0666 ends up as 0644.
    const mode_t mask = ::umask(022);
    Memory memory;
    ASSERT_TRUE(MemSaveFile(memory, folder.bank()).ok);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(folder.bank().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Failures: the user is told which file and why, and no byte of the bank on disk changes.

TEST(BankFileFailure, AFolderNamedLikeTheBankIsReportedAndNeverWrittenOver) {
    TempFolder folder;
    std::filesystem::create_directory(folder.bank());
    // Content inside the folder lets the test see that the refused save did not touch it.
    WriteBytes(folder.bank() + "/inside", Pattern(10, 5));
    Memory memory;
    const auto loaded = MemLoadFile(memory, folder.bank());
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.message.find(folder.bank()), std::string::npos) << loaded.message;
    EXPECT_NE(loaded.message.find("folder"), std::string::npos) << loaded.message;
    // The non-empty unreadBank records that the slots in memory are not those of the path, which
    // is the state the save below must respect.
    EXPECT_FALSE(memory.unreadBank.empty());

    memory(2)[F("sA")] = 5; // a store in that state
    const auto saved = MemSaveFile(memory, folder.bank());
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.message.find(folder.bank()), std::string::npos) << saved.message;
    EXPECT_TRUE(std::filesystem::is_directory(folder.bank()));
    EXPECT_EQ(ReadBytes(folder.bank() + "/inside"), Pattern(10, 5));
    EXPECT_EQ(memory(2)[F("sA")], 5); // kept in memory
    // Only the folder itself may be there; a second name would be a temporary file left by the
    // refused save.
    EXPECT_EQ(folder.names().size(), 1u);
}

TEST(BankFileFailure, ABankThatCannotBeReadLeavesTheSlotsZeroAndIsNeverOverwritten) {
    TempFolder folder;
    const Bytes old = Pattern(kBankBytes, 6);
    WriteBytes(folder.bank(), old);
    // The user's own file, writable but not readable: a save could destroy it.
    if (!GiveBankToOrdinaryUser(folder, 0200)) GTEST_SKIP() << "cannot give the file away";
    // The superuser is not held back by permission bits, so the load has to run as an ordinary
    // user to fail at all. The lambda's findings come back as text, and the checks are made out
    // here.
    const auto run = AsOrdinaryUser([&] {
        Memory memory;
        // A value that has to disappear, so that zero slots after the failed load are the load's
        // doing and not merely the state of a new Memory.
        memory(1).words[0] = 3;
        const auto loaded = MemLoadFile(memory, folder.bank());
        const bool zero = memory.records == Memory{}.records;
        // Readable again by the time of the store (the reason was passing): the slots in memory
        // are still not the file's, so the store must not reach it.
        ::chmod(folder.bank().c_str(), 0600);
        memory(5)[F("sA")] = 9;
        const auto saved = MemSaveFile(memory, folder.bank());
        return std::string(loaded.ok ? "loaded" : "not loaded") + (zero ? ", zero" : ", not zero") + "\n" +
               loaded.message + "\n" + (saved.ok ? "saved" : "not saved") + "\n" + saved.message;
    });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    // The first line joins two findings: the load failed, and it still cleared the slots.
    EXPECT_NE(run.out.find("not loaded, zero\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nnot saved\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Permission denied"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(folder.bank()), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(folder.bank()), old);
    EXPECT_EQ(folder.names().size(), 1u);
}

TEST(BankFileFailure, AReadOnlyFolderIsReportedAndTheBankStaysAsItWas) {
    TempFolder folder;
    const Bytes old = Pattern(kBankBytes, 7);
    WriteBytes(folder.bank(), old);
    ::chmod(folder.bank().c_str(), 0666);
    ::chmod(folder.path().c_str(), 0555);
    // Taken before the lambda runs, because the skip below applies only when the test itself was
    // not started as root.
    const bool root = ::geteuid() == 0;
    const auto run = AsOrdinaryUser([&] {
        Memory memory;
        const auto loaded = MemLoadFile(memory, folder.bank());
        memory(0)[F("sA")] = 1;
        // The bank file is writable here, but its folder is not. The save needs to create a new
        // file beside the bank and rename it, so the folder's permissions decide.
        const auto saved = MemSaveFile(memory, folder.bank());
        // A bank that is not there and cannot be created holds nothing to protect.
        Memory other;
        // This load fails as well, but for a file that does not exist. Its message is kept, while
        // unreadBank must stay empty because no stored patches are at risk.
        const auto created = MemLoadFile(other, folder.path() + "/Other.TBR");
        return std::string(loaded.ok ? "loaded" : "not loaded") + "\n" + (saved.ok ? "saved" : "not saved") + "\n" +
               saved.message + "\n" + created.message + (other.unreadBank.empty() ? "\nnot marked unread" : "");
    });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    if (!root && ::access(folder.path().c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write any folder";
    EXPECT_NE(run.out.find("loaded\nnot saved\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(folder.bank()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Permission denied"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Could not create the memory bank \"" + folder.path() + "/Other.TBR\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nnot marked unread"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(folder.bank()), old);
    EXPECT_EQ(folder.names().size(), 1u);
}

TEST(BankFileFailure, AWriteThatCannotFinishLeavesTheOldBankWholeAndNoNewFileBehind) {
    TempFolder folder;
    const Bytes old = Pattern(kBankBytes + 5000, 8);
    WriteBytes(folder.bank(), old);
    // A file-size limit stands in for a full disk: the new file's write stops part way.
    const auto run = [&] {
        // The limit is set in a child, since a lowered hard limit cannot be raised again by an
        // ordinary process and would hamper the tests that follow.
        const pid_t child = ::fork();
        if (child == 0) {
            // By default SIGXFSZ ends the process at the limit. Once it is ignored, the write
            // fails with EFBIG instead, and the save can report "File too large".
            std::signal(SIGXFSZ, SIG_IGN);
            // The new bank needs 26504 bytes, so a limit of 8192 stops it after some data is
            // already written.
            const rlimit limit{8192, 8192};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            Memory memory;
            const auto saved = MemSaveFile(memory, folder.bank());
            const bool told = !saved.ok && saved.message.find(folder.bank()) != std::string::npos &&
                              saved.message.find("File too large") != std::string::npos;
            ::_exit(told ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal has no exit status; -1 keeps that apart from 0 (the failure
        // was reported properly) and 1 (it was not).
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }();
    EXPECT_EQ(run, 0);
    EXPECT_EQ(ReadBytes(folder.bank()), old);
    // One name means that the half-written new file was removed by the save that failed.
    EXPECT_EQ(folder.names().size(), 1u);
}

// The bank is shared ground: panels that run at the same time on one file.

// Panels (processes) that store into one bank at the same moments: each save writes its own
// slot into the file as it is then, so no store is lost whatever the order of the saves.
TEST(SharedBankFile, SavesOfPanelsRunningAtOnceKeepEveryPanelsStores) {
    TempFolder folder;
    const Bytes foreign = Pattern(kBankBytes + 500, 12);
    WriteBytes(folder.bank(), foreign);
    constexpr int kPanels = 4;
    constexpr int kStores = 40;
    std::vector<pid_t> panels;
    for (int panel = 0; panel < kPanels; ++panel) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child loads its own Memory and from then on changes only the slot with its own
            // number. Its copies of the other slots grow stale, and a save that wrote them would
            // undo the other panels' stores.
            Memory memory;
            bool ok = MemLoadFile(memory, folder.bank()).ok;
            for (int n = 1; n <= kStores && ok; ++n) {
                memory(panel).words[0] = static_cast<std::int16_t>(n);
                // Set again before each save, so the test does not depend on what a save does to
                // the flags.
                memory.storedSinceRead[static_cast<std::size_t>(panel)] = true;
                ok = MemSaveFile(memory, folder.bank()).ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        panels.push_back(child);
    }
    for (pid_t child : panels) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Each of the first four slots ends with its panel's last count: 40 in the low byte and 0 in
    // the high byte. The rest of the file must still be the foreign pattern.
    Bytes expected = foreign;
    for (int panel = 0; panel < kPanels; ++panel)
        expected[panel * kRecordBytes] = kStores, expected[panel * kRecordBytes + 1] = 0;
    EXPECT_EQ(ReadBytes(folder.bank()), expected);
    EXPECT_EQ(folder.names().size(), 1u);
}

// Another panel's save shows in this one's memory when it reads the changes: the slots it did not
// store since take the file's, those it stored and could not save yet stay its own.
TEST(SharedBankFile, ReadingTheChangesTakesAnotherPanelsStoresAndKeepsThisPanelsUnsavedOnes) {
    TempFolder folder;
    WriteBytes(folder.bank(), Pattern(kBankBytes, 13));
    // Both memories start from the same file, so later differences come only from the stores made
    // below.
    Memory mine, other;
    ASSERT_TRUE(MemLoadFile(mine, folder.bank()).ok);
    ASSERT_TRUE(MemLoadFile(other, folder.bank()).ok);
    mine(1).words[0] = 11; // stored here, not saved yet
    mine.storedSinceRead[1] = true;

    MemReadChanges(mine, folder.bank()); // nothing changed yet
    EXPECT_EQ(mine(1).words[0], 11);
    EXPECT_EQ(mine(2), other(2));

    other(1).words[0] = 21;
    other(2).words[0] = 22;
    // Both slots are flagged, so this save writes both. Slot 1 is then contested, while slot 2 is
    // changed by the other panel alone.
    other.storedSinceRead[1] = other.storedSinceRead[2] = true;
    ASSERT_TRUE(MemSaveFile(other, folder.bank()).ok);
    MemReadChanges(mine, folder.bank());
    // The flag on slot 1 shields the unsaved 11 from the file's 21. Slot 2 has no flag here and
    // takes 22.
    EXPECT_EQ(mine(1).words[0], 11);
    EXPECT_EQ(mine(2).words[0], 22);
    // This panel's save comes later, so its store of slot 1 is the last one.
    ASSERT_TRUE(MemSaveFile(mine, folder.bank()).ok);
    Memory after;
    ASSERT_TRUE(MemLoadFile(after, folder.bank()).ok);
    EXPECT_EQ(after(1).words[0], 11);
    EXPECT_EQ(after(2).words[0], 22);
    // Compares whole records, so the slots nobody touched must agree between file and memory too.
    EXPECT_EQ(after.records, mine.records);
}

// Leftovers of killed saves: the name's process decides, whether it still runs.
TEST(BankFileLeftovers, TheNewFilesOfSavesWhoseProcessIsGoneAreRemovedAtLoadAndAtSave) {
    TempFolder folder;
    // Gives the id of a process that has certainly ended: the child exits at once, and waiting for
    // it also clears its entry from the process table.
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    // The parent process is still running while the test does, which gives a live id that is not
    // this process's own.
    const pid_t running = ::getppid();
    const std::string bank = kBankFileName;
    const std::string own = std::to_string(::getpid()), dead = std::to_string(gone);
    // Pairs a file name with whether it must survive. Only the bank's name, .new-, the id of an
    // ended process, a dash and a number together mark a file for removal; the near misses below
    // each break one part of that.
    const struct {
        std::string name;
        bool stays;
    } files[] = {
        {bank + ".new-" + dead + "-1", false},
        {bank + ".new-" + dead + "-17", false},
        {bank + ".new-" + std::to_string(running) + "-1", true},
        {bank + ".new-" + own + "-3", true}, // this panel's own
        {bank + ".new-" + dead + "-", true}, // not a name a save makes
        {bank + ".new-" + dead, true},
        {bank + ".new-x" + dead + "-1", true},
        {bank + ".new-" + dead + "-1.txt", true},
        {"Other.TBR.new-" + dead + "-1", true},
    };
    // The files are written afresh for each step, because the load has already removed the ones
    // that the save has to find.
    for (const auto& step : {"load", "save"}) {
        for (const auto& f : files)
            WriteBytes(folder.path() + "/" + f.name, Pattern(100, 14));
        Memory memory;
        if (std::string(step) == "load")
            ASSERT_TRUE(MemLoadFile(memory, folder.bank()).ok);
        else
            ASSERT_TRUE(MemSaveFile(memory, folder.bank()).ok);
        const auto names = folder.names();
        for (const auto& f : files)
            EXPECT_EQ(std::count(names.begin(), names.end(), f.name), f.stays ? 1 : 0) << step << ": " << f.name;
    }
}

// A bank the user may not write (its owner made it read-only) is not replaced, although the
// folder would let a new file be renamed over it.
TEST(BankFileFailure, AWriteProtectedBankInAWritableFolderIsNeverReplaced) {
    TempFolder folder;
    const Bytes old = Pattern(kBankBytes, 15);
    WriteBytes(folder.bank(), old);
    // Mode 0444 lets the user read the bank but not write it, so the load works and only the save
    // is refused.
    if (!GiveBankToOrdinaryUser(folder, 0444)) GTEST_SKIP() << "cannot give the file away";
    const auto run = AsOrdinaryUser([&] {
        Memory memory;
        const auto loaded = MemLoadFile(memory, folder.bank());
        memory(0)[F("sA")] = 1;
        memory.storedSinceRead[0] = true;
        const auto saved = MemSaveFile(memory, folder.bank());
        return std::string(loaded.ok ? "loaded" : "not loaded") + "\n" + (saved.ok ? "saved" : "not saved") + "\n" +
               saved.message;
    });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_NE(run.out.find("loaded\nnot saved\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"" + folder.bank() + "\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("write-protected"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(folder.bank()), old);
    struct stat st {};
    ASSERT_EQ(::stat(folder.bank().c_str(), &st), 0);
    // The mode must still be 0444: the save may not lift the protection to get its data in.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(folder.names().size(), 1u);
}

// The system calls of a save, recorded in their order: the new file reaches the disk whole
// before it is renamed over the bank, and the rename reaches it through the folder.
std::vector<std::string>* gDiskLog = nullptr;

// Describes an open descriptor for the log. A folder is simply called folder; a file is named
// through its /proc/self/fd link, together with its size at the moment of the call.
std::string Named(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    if (S_ISDIR(st.st_mode)) return "folder";
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
    return path.filename().string() + " of " + std::to_string(st.st_size) + " bytes";
}

TEST(BankFileCrashSafety, ASaveFlushesTheNewFileThenRenamesItThenFlushesTheFolder) {
    TempFolder folder;
    WriteBytes(folder.bank(), Pattern(kBankBytes, 16));
    std::vector<std::string> log;
    gDiskLog = &log;
    auto& calls = ReplacementDiskCalls();
    // A copy of the real calls, put back after the save so that other tests do not run through the
    // recording ones.
    const DiskCalls real = calls;
    // Neither replacement captures anything; both reach the log through gDiskLog, which must
    // therefore be set before the save. Each one logs first and then makes the real call, so the
    // save still takes place.
    calls.fsync = [](int fd) {
        gDiskLog->push_back("fsync " + Named(fd));
        return ::fsync(fd);
    };
    calls.rename = [](const char* from, const char* to) {
        gDiskLog->push_back("rename " + std::filesystem::path(from).filename().string() + " over " +
                            std::filesystem::path(to).filename().string());
        return ::rename(from, to);
    };
    Memory memory;
    // The result is only kept here and asserted after the calls are restored, since a failing
    // ASSERT returns at once and would leave the replacements in place.
    const bool saved = MemSaveFile(memory, folder.bank()).ok;
    calls = real;
    gDiskLog = nullptr;
    ASSERT_TRUE(saved);
    const std::string temp = std::string(kBankFileName) + ".new-" + std::to_string(::getpid()) + "-";
    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    // 21504 bytes are 21 records of 1024, so the size shows that the new file was complete when it
    // was flushed. A flush before the last write would log a smaller number.
    EXPECT_TRUE(log[0].starts_with("fsync " + temp) && log[0].ends_with(" of 21504 bytes")) << log[0];
    EXPECT_TRUE(log[1].starts_with("rename " + temp) && log[1].ends_with(" over Default.TBR")) << log[1];
    EXPECT_EQ(log[2], "fsync folder");
}

// A save killed at any moment leaves the old bank or the new one, whole.
TEST(BankFileCrashSafety, ASaveKilledAtRandomMomentsLeavesTheOldOrTheNewBankWhole) {
    TempFolder folder;
    const Bytes foreign = Pattern(kBankBytes + 777, 9);
    Memory first, second;
    for (int slot = 0; slot < kSlotCount; ++slot)
        for (std::size_t w = 0; w < kPatchFieldCount; ++w) {
            first(slot).words[w] = static_cast<std::int16_t>(slot * 100 + static_cast<int>(w));
            // -1 - x flips each bit of x, so each word differs between the two banks in both of
            // its bytes. A file mixed from both can then match neither.
            second(slot).words[w] = static_cast<std::int16_t>(-1 - slot * 100 - static_cast<int>(w));
        }
    // With each slot flagged, EncodeBank takes them all from memory, and only the bytes outside
    // the slots come from the foreign data.
    first.storedSinceRead.fill(true);
    second.storedSinceRead.fill(true);
    const Bytes firstBytes = EncodeBank(first, foreign);
    const Bytes secondBytes = EncodeBank(second, foreign);
    WriteBytes(folder.bank(), firstBytes);

    std::mt19937 random(2024);
    int sawFirst = 0, sawSecond = 0;
    constexpr int kKills = 300;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end; the child leaves it only through the parent's kill.
            for (unsigned n = 0;; ++n) {
                // Begins with second, as the bank on disk starts as first, and then alternates.
                // The fresh copy gives each save its full set of flags again.
                Memory memory = n % 2 ? first : second;
                MemSaveFile(memory, folder.bank());
            }
        }
        ::usleep(std::uniform_int_distribution<unsigned>(0, 15000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        // Read only after the child has been waited for, so no save is still running while the
        // file is examined.
        const Bytes now = ReadBytes(folder.bank());
        const bool whole = now == firstBytes || now == secondBytes;
        ASSERT_TRUE(whole) << "after kill " << kill << " the bank is neither the old nor the new one (" << now.size()
                           << " bytes)";
        (now == firstBytes ? sawFirst : sawSecond)++;
        // A killed save may leave its unfinished new file beside the bank, never anything else.
        for (const auto& name : folder.names()) {
            if (name == kBankFileName) continue;
            ASSERT_TRUE(name.starts_with(std::string(kBankFileName) + ".new-")) << name;
            // Removed here so that each round sees only what its own killed child left behind.
            std::filesystem::remove(folder.path() + "/" + name);
        }
    }
    // Both banks turned up, so the kills fell at different moments of the saves.
    EXPECT_GT(sawFirst, 0);
    // If one count stayed at zero, the kills would have shown only one of the two outcomes and the
    // test would prove little.
    EXPECT_GT(sawSecond, 0);
}

} // namespace
} // namespace tambrel::testing
