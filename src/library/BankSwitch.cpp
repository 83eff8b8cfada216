/*
 * Opens, creates and copies bank files when the panel moves to another bank. Both writers follow
 * links to the real target, take the lock of its folder, check what is there and then replace the
 * file, in that order. The memory passed in changes its bank state only once the read or the
 * replacement has succeeded, apart from the changes a copy first takes in from its source.
 */
#include "library/BankSwitch.h"

#include <algorithm>

#include "library/MemoryNames.h"
#include "memory/SafeFile.h"

namespace tambrel {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

BankFileResult Failed(std::string message) { return {false, std::move(message)}; }

std::string Because(const FileProblem& p) { return "could not " + p.action + " " + Quoted(p.path) + ": " + p.reason; }

} // namespace

// Device and inode match even where one file has two directory entries. When either path gives no
// stamp, as for a file not made yet, the paths are compared after following their links.
bool SameFile(const std::string& a, const std::string& b) {
    const auto sa = StampOf(a);
    const auto sb = StampOf(b);
    if (sa && sb) return sa->device == sb->device && sa->inode == sb->inode;
    std::optional<FileProblem> ignored;
    return FollowLinks(a, ignored) == FollowLinks(b, ignored);
}

BankFileResult MemOpenFile(Memory& memory, const std::string& path) {
    const auto file = ReadPlainFile(path, IfMissing::Absent, kBankBytes);
    const std::string refused = "Could not open the memory bank " + Quoted(path) + ": ";
    if (!file.exists) return Failed(refused + "there is no such file.");
    if (file.problem) return Failed(refused + Because(*file.problem) + ".");
    // Every patch the panel stores has zero bytes in its first record (the high bytes of small
    // numbers); a first record without any is text, such as a patch or names file, which a store
    // would damage.
    const auto firstRecord = std::span(file.bytes).first(std::min(file.bytes.size(), kPatchRecordBytes));
    // A file shorter than one record is not judged here, so an empty file passes.
    if (firstRecord.size() == kPatchRecordBytes && std::ranges::find(firstRecord, 0) == firstRecord.end())
        return Failed(refused + "it holds text or other data, not patch memories.");
    std::optional<FileProblem> linkProblem;
    RemoveLeftovers(FollowLinks(path, linkProblem));
    // Decoding into a fresh Memory drops the old bank's state, such as its stores since the last
    // read, and leaves the caller's memory whole until the move below.
    Memory read;
    DecodeBank(file.bytes, read);
    read.seen = file.stamp;
    memory = std::move(read);
    return {};
}

BankFileResult MemNewFile(const std::string& path) {
    auto failed = [&](const std::string& why) {
        return Failed("Could not make the new memory bank " + Quoted(path) + ": " + why + ".");
    };
    std::optional<FileProblem> problem;
    const std::string target = FollowLinks(path, problem);
    if (problem) return failed(Because(*problem));
    FolderLock lock;
    if (auto lockProblem = lock.acquire(FolderOf(target))) return failed(Because(*lockProblem));
    // Checked under the lock, so no other holder of it can make either file between this test and
    // the write. The read limit is 0 because existence is all that matters.
    for (const auto& there : {target, NamesPathOf(target)})
        if (StampOf(there) || ReadPlainFile(there, IfMissing::Absent, 0).exists)
            return failed("there is a file " + Quoted(there) + " already, which a new bank must not replace");
    std::optional<FileStamp> written;
    const std::vector<std::uint8_t> blank(kBankBytes, 0);
    // A problem reported after the file was put in place still counts as success here.
    if (auto replaceProblem = ReplaceFile(target, blank, FileContents{}, written);
        replaceProblem && !replaceProblem->replaced)
        return failed(Because(*replaceProblem));
    return {};
}

BankFileResult MemSaveFileAs(Memory& memory, const std::string& from, const std::string& to) {
    auto failed = [&](const std::string& why) {
        return Failed("Could not save the memory bank as " + Quoted(to) + ": " + why + ".");
    };
    std::optional<FileProblem> problem;
    const std::string target = FollowLinks(to, problem);
    if (problem) return failed(Because(*problem));
    FolderLock lock;
    if (auto lockProblem = lock.acquire(FolderOf(target))) return failed(Because(*lockProblem));
    RemoveLeftovers(target);
    const auto old = ReadPlainFile(target, IfMissing::Absent);
    if (old.problem) return failed(Because(*old.problem));
    if (old.exists && !MayWrite(target)) return failed("it is write-protected, and this user may not write it");
    // The bank's own bytes beyond the patches; a bank that cannot be read gives none.
    MemReadChanges(memory, from);
    auto source = ReadPlainFile(from, IfMissing::Absent);
    // Without source bytes the copy is encoded from the memory's slots alone, so an unreadable
    // source does not stop the save.
    if (source.problem || !memory.unreadBank.empty()) source.bytes.clear();
    std::optional<FileStamp> written;
    const auto replaceProblem = ReplaceFile(target, EncodeBank(memory, source.bytes), old, written);
    if (replaceProblem && !replaceProblem->replaced) return failed(Because(*replaceProblem));
    // The file is in place from here on, even if a problem remains to be reported, so the memory
    // must already count as read from it.
    memory.unreadBank.clear();
    memory.storedSinceRead = {};
    memory.seen = written;
    if (replaceProblem)
        return Failed("The memory bank " + Quoted(to) +
                      " was written, but it may not have reached the disk: " + Because(*replaceProblem) + ".");
    return {};
}

} // namespace tambrel
