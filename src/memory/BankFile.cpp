#include "memory/BankFile.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "memory/SafeFile.h"

namespace tambrel {

namespace {

std::size_t SlotOffset(std::size_t slot) { return slot * kRecordBytes; }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

BankFileResult Failed(std::string message) { return {false, std::move(message)}; }

} // namespace

PatchRecord DecodeSlot(std::span<const std::uint8_t> file, int slot) {
    auto byteAt = [&](std::size_t at) -> std::uint16_t { return at < file.size() ? file[at] : 0; };
    PatchRecord record;
    for (std::size_t w = 0; w < record.words.size(); ++w) {
        const std::size_t at = SlotOffset(static_cast<std::size_t>(slot)) + 2 * w;
        record.words[w] = static_cast<std::int16_t>(byteAt(at) | byteAt(at + 1) << 8);
    }
    return record;
}

void DecodeBank(std::span<const std::uint8_t> file, Memory& memory) {
    for (std::size_t slot = 0; slot < memory.records.size(); ++slot)
        if (!memory.storedSinceRead[slot]) memory.records[slot] = DecodeSlot(file, static_cast<int>(slot));
}

std::vector<std::uint8_t> EncodeBank(const Memory& memory, std::span<const std::uint8_t> old) {
    std::vector<std::uint8_t> bytes(old.begin(), old.end());
    if (bytes.size() < kBankBytes) bytes.resize(kBankBytes, 0);
    for (std::size_t slot = 0; slot < memory.records.size(); ++slot) {
        const auto& words = memory.records[slot].words;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const auto value = static_cast<std::uint16_t>(words[w]);
            bytes[SlotOffset(slot) + 2 * w] = static_cast<std::uint8_t>(value & 0xFF);
            bytes[SlotOffset(slot) + 2 * w + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return bytes;
}

namespace {

bool Missing(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The slots as the file holds them, and how it stood, for a panel that has stored nothing since.
void TakeFile(Memory& memory, const FileContents& file) {
    memory.records = {};
    memory.storedSinceRead = {};
    memory.unreadBank.clear();
    DecodeBank(file.bytes, memory);
    memory.seen = file.stamp;
}

} // namespace

BankFileResult MemLoadFile(Memory& memory, const std::string& path, const std::string& starter) {
    std::optional<FileProblem> linkProblem;
    RemoveLeftovers(FollowLinks(path, linkProblem));
    // Only the 21 records are read; anything after them is not ours.
    if (!starter.empty() && Missing(path)) {
        const auto start = ReadPlainFile(starter, IfMissing::Absent, kBankBytes);
        if (start.exists && !start.problem) {
            TakeFile(memory, start);
            memory.seen.reset(); // the panel's own file is not there yet
            return {};
        }
    }
    const auto file = ReadPlainFile(path, IfMissing::CreateEmpty, kBankBytes);
    TakeFile(memory, file);
    if (!file.problem) return {};
    const auto& p = *file.problem;
    if (!file.exists)
        return Failed("Could not " + p.action + " the memory bank " + Quoted(p.path) + ": " + p.reason +
                      ". All memories start empty.");
    memory.unreadBank = p.reason;
    return Failed("Could not " + p.action + " the memory bank " + Quoted(p.path) + ": " + p.reason +
                  ". All memories start empty, and no store will be saved over this file, so the patches it "
                  "holds stay as they are.");
}

void MemReadChanges(Memory& memory, const std::string& path) {
    if (!memory.unreadBank.empty()) return;
    const auto now = StampOf(path);
    if (!now || now == memory.seen) return;
    const auto file = ReadPlainFile(path, IfMissing::Absent, kBankBytes);
    if (!file.exists || file.problem) return;
    DecodeBank(file.bytes, memory);
    memory.seen = file.stamp;
}

namespace {

// The first slot of `conditions` whose record in `file` is none of those allowed; -1 when none.
int SlotChangedBy(std::span<const std::uint8_t> file, std::span<const SlotCondition> conditions) {
    for (const auto& c : conditions) {
        const PatchRecord there = DecodeSlot(file, c.slot);
        if (there != c.allowed[0] && there != c.allowed[1]) return c.slot;
    }
    return -1;
}

} // namespace

BankFileResult MemSaveFile(Memory& memory, const std::string& path, const std::string& starter,
                           std::span<const SlotCondition> conditions) {
    if (!memory.unreadBank.empty()) {
        const std::string why = "it could not be read when the panel started (" + memory.unreadBank + ")";
        return Failed("The memory bank " + Quoted(path) + " was not saved: " + why +
                      ", and saving would write empty memories over the patches it holds. The file is left as "
                      "it is; stored patches are kept until the panel closes.");
    }
    auto failed = [&](const FileProblem& p) {
        // Name the file the step failed on when it is not the bank itself (a new file, a link's target).
        const std::string step = "could not " + p.action + " " + (p.path == path ? "it" : Quoted(p.path));
        if (p.replaced)
            return Failed("The memory bank " + Quoted(path) +
                          " was written, but it may not have reached the disk: " + step + ": " + p.reason + ".");
        return Failed("Could not save the memory bank " + Quoted(path) + ": " + step + ": " + p.reason +
                      ". The file is as it was before this save.");
    };
    std::optional<FileProblem> problem;
    const std::string target = FollowLinks(path, problem);
    if (problem) return failed(*problem);
    FolderLock lock;
    if (auto lockProblem = lock.acquire(FolderOf(target))) return failed(*lockProblem);
    RemoveLeftovers(target);
    // The whole old file, so that the bytes of other tools survive the save.
    const auto old = ReadPlainFile(target, IfMissing::Absent);
    if (old.problem) return failed(*old.problem);
    if (old.exists && !MayWrite(target)) {
        const std::string which = target == path ? "" : " (" + Quoted(target) + ")";
        return Failed("The memory bank " + Quoted(path) + which +
                      " was not saved: it is write-protected, and this user may not write it. The file is left as "
                      "it is; stored patches are kept until the panel closes.");
    }
    if (const int changed = SlotChangedBy(old.bytes, conditions); changed >= 0) {
        // The file's word on these slots stands; the rest of what this panel stored waits for the
        // next save.
        for (const auto& c : conditions) {
            memory(c.slot) = DecodeSlot(old.bytes, c.slot);
            memory.storedSinceRead.at(static_cast<std::size_t>(c.slot)) = false;
        }
        BankFileResult result = Failed("Memory " + std::to_string(changed) + " of the memory bank " + Quoted(path) +
                                       " was changed by another panel since; it is left as that panel stored it.");
        result.refused = true;
        return result;
    }
    FileContents base;
    if (old.exists) {
        DecodeBank(old.bytes, memory); // other panels' stores since this one last read the file
        memory.seen = old.stamp;
    } else if (!starter.empty()) {
        base = ReadPlainFile(starter, IfMissing::Absent);
        if (base.problem) base.bytes.clear();
    }
    const auto& bytes = old.exists ? old.bytes : base.bytes;
    std::optional<FileStamp> written;
    const auto replaceProblem = ReplaceFile(target, EncodeBank(memory, bytes), old, written);
    if (replaceProblem && !replaceProblem->replaced) return failed(*replaceProblem);
    // In the file now: a later save must not put these stores back over newer ones of other panels.
    memory.storedSinceRead = {};
    memory.seen = written;
    if (replaceProblem) return failed(*replaceProblem);
    return {};
}

} // namespace tambrel
