#pragma once

#include <array>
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
    // Set when a save was not made because another panel stored into a slot that the save was to
    // put back or move (see SlotCondition).
    bool refused = false;
};

// A slot that a save writes only while the file still holds one of `allowed` there: what this
// panel left in it, or what it held before. Any other record there is another panel's store, which
// an undo or a move of this panel must not take back.
struct SlotCondition {
    int slot = 0;
    std::array<PatchRecord, 2> allowed;
};

// Reads every slot from the file at `path`; a slot whose record is missing from the file reads as
// all zero. Where there is no file at `path` and `starter` names a readable bank (one to start
// from, which is never written), the slots come from that one and no file is made; otherwise a
// missing file is created empty. A file that exists but cannot be read leaves every slot zero and
// marks the bank unread, so that no save writes over it. Clears the leftovers of saves that were
// killed, as a save does.
BankFileResult MemLoadFile(Memory& memory, const std::string& path, const std::string& starter = {});

// Writes the bank to the file at `path` (through a symbolic link, to its target), crash-safely and
// under the folder's lock, so that saves of panels that share the file follow one another: the
// file is read again, the slots this panel stored since it last read them go in, and every other
// byte stays as the file has it now, which the other slots in memory then take too. Records the
// file lacked are written out to 1024 bytes with zeros. Where there is no file yet, every slot
// goes in, over the bytes of `starter` when it is readable. Writes nothing when the bank was
// unread, or when the user may not write the file. Removes the new files that killed saves left
// beside the bank. When a slot of `conditions` holds another record in the file, nothing is
// written: the result is refused, and those slots take what the file holds.
BankFileResult MemSaveFile(Memory& memory, const std::string& path, const std::string& starter = {},
                           std::span<const SlotCondition> conditions = {});

// When the file at `path` stands otherwise than when the slots were last read from it or written
// to it (another panel saved), takes from it every slot that this panel did not store since. A
// file that is gone or cannot be read changes nothing.
void MemReadChanges(Memory& memory, const std::string& path);

// The slots that the bytes of a bank file hold, into every slot not stored since the file was
// read; bytes beyond its end read as zero.
void DecodeBank(std::span<const std::uint8_t> file, Memory& memory);
// The record of slot `slot` in the bytes of a bank file; bytes beyond its end read as zero.
PatchRecord DecodeSlot(std::span<const std::uint8_t> file, int slot);
// The bytes of the bank file that a save of `memory` over a file holding `old` writes.
std::vector<std::uint8_t> EncodeBank(const Memory& memory, std::span<const std::uint8_t> old);

} // namespace tambrel
