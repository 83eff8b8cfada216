#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "memory/PatchRecord.h"

namespace tambrel {

// The bank file: 21 records of 1024 bytes, no header. Slot i is record i + 1 at byte i x 1024;
// its first 104 bytes are the slot's fields in record order, each two's complement little-endian.
// The rest of each record, and anything after the 21st, belong to no one here and are kept.
inline constexpr std::size_t kRecordBytes = 1024;
inline constexpr std::size_t kBankBytes = kSlotCount * kRecordBytes;
inline constexpr const char* kBankFileName = "Default.TBR";

// What a load or a save did. On failure `message` tells the user which file and why, and what
// became of the patches.
struct BankFileResult {
    bool ok = true;
    std::string message;
};

// Reads every slot from the file at `path`; a slot whose record is missing from the file reads as
// all zero. A missing file is created empty. A file that exists but cannot be read leaves every
// slot zero and marks the bank unread, so that no save writes over it.
BankFileResult MemLoadFile(Memory& memory, const std::string& path);

// Writes every slot to the file at `path` (through a symbolic link, to its target), crash-safely,
// keeping every byte of the old file that is not a slot's 104 bytes; records the old file lacked
// are written out to 1024 bytes with zeros. Writes nothing when the bank was unread.
BankFileResult MemSaveFile(const Memory& memory, const std::string& path);

// The slots that the bytes of a bank file hold; bytes beyond its end read as zero.
void DecodeBank(std::span<const std::uint8_t> file, Memory& memory);
// The bytes of the bank file that a save of `memory` over a file holding `old` writes.
std::vector<std::uint8_t> EncodeBank(const Memory& memory, std::span<const std::uint8_t> old);

} // namespace tambrel
