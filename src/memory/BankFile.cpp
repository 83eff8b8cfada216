#include "memory/BankFile.h"

#include <algorithm>

#include "memory/SafeFile.h"

namespace tambrel {

namespace {

std::size_t SlotOffset(std::size_t slot) { return slot * kRecordBytes; }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

BankFileResult Failed(std::string message) { return {false, std::move(message)}; }

} // namespace

void DecodeBank(std::span<const std::uint8_t> file, Memory& memory) {
    auto byteAt = [&](std::size_t at) -> std::uint16_t { return at < file.size() ? file[at] : 0; };
    for (std::size_t slot = 0; slot < memory.records.size(); ++slot) {
        auto& words = memory.records[slot].words;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::size_t at = SlotOffset(slot) + 2 * w;
            words[w] = static_cast<std::int16_t>(byteAt(at) | byteAt(at + 1) << 8);
        }
    }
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

BankFileResult MemLoadFile(Memory& memory, const std::string& path) {
    // Only the 21 records are read; anything after them is not ours.
    const auto file = ReadPlainFile(path, IfMissing::CreateEmpty, kBankBytes);
    memory.records = {};
    memory.unreadBank.clear();
    if (!file.problem) {
        DecodeBank(file.bytes, memory);
        return {};
    }
    const auto& p = *file.problem;
    if (!file.exists)
        return Failed("Could not " + p.action + " the memory bank " + Quoted(p.path) + ": " + p.reason +
                      ". All memories start empty.");
    memory.unreadBank = p.reason;
    return Failed("Could not " + p.action + " the memory bank " + Quoted(p.path) + ": " + p.reason +
                  ". All memories start empty, and no store will be saved over this file, so the patches it "
                  "holds stay as they are.");
}

BankFileResult MemSaveFile(const Memory& memory, const std::string& path) {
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
    // The whole old file, so that the bytes of other tools survive the save.
    const auto old = ReadPlainFile(target, IfMissing::Absent);
    if (old.problem) return failed(*old.problem);
    if (auto replaceProblem = ReplaceFile(target, EncodeBank(memory, old.bytes), old)) return failed(*replaceProblem);
    return {};
}

} // namespace tambrel
