#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "memory/BankFile.h"
#include "memory/PatchRecord.h"
#include "memory/SafeFile.h"

namespace tambrel {

// The names of the patch memories live in a small text file beside the bank, named after it
// ("Default.TBR.names"): UTF-8, one line per named slot, the slot number, a tab and the name.
// The bank's own bytes never hold them, so a bank without the file simply has no names.
inline constexpr std::size_t kMemoryNameMaxCharacters = 32;
inline constexpr const char* kNamesFileSuffix = ".names";
// Far more than 21 lines of the longest names take; a larger file is not a names file.
inline constexpr std::size_t kNamesFileMaxBytes = 64 * 1024;

using SlotNames = std::array<std::string, kSlotCount>;

// The names file of the bank at `bankPath`.
std::string NamesPathOf(const std::string& bankPath);

// Why `name` cannot name a memory: a line break of any kind (the line and paragraph separators and
// the next-line control too), a tab or another control character, an invisible mark that changes
// the direction of text, more than 32 characters, or bytes that are not UTF-8. None when it can;
// the empty name takes a name away.
std::optional<std::string> NameProblem(std::string_view name);

// The names that the text of a names file gives, or why it is not a names file.
struct DecodedNames {
    SlotNames names;
    std::string problem;
};
DecodedNames DecodeNames(std::string_view text);
// The text of a names file holding `names`: the named slots in order, each line ended by a line feed.
std::string EncodeNames(const SlotNames& names);

// The names of one bank as this panel holds them. The names file is shared ground like the bank:
// a save writes only the names given here since the file was last read, and takes the others
// from the file as it is then.
struct MemoryNames {
    SlotNames names;
    // Set when the names file exists but could not be read: these are not its names, so no save
    // writes over it. Says why.
    std::string unreadNames;
    std::array<bool, kSlotCount> namedSinceRead{};
    std::optional<FileStamp> seen;
};

// Reads the names file at `path`; none there means no names.
BankFileResult LoadNames(MemoryNames& names, const std::string& path);
// Takes the names another panel saved since they were last read, keeping those named here since.
void ReadNameChanges(MemoryNames& names, const std::string& path);
// A memory whose name a save writes only while the names file still gives it one of `allowed`:
// the name this panel left, or the one before. Another name there is another panel's.
struct NameCondition {
    int slot = 0;
    std::array<std::string, 2> allowed;
};

// Writes the names crash-safely, under the folder's lock, as the bank is saved. Writes nothing
// while there is no file and no name, nor over a file that could not be read or that the user
// may not write. When a memory of `conditions` has another name in the file, nothing is written:
// the result is refused, and those memories take the file's names.
BankFileResult SaveNames(MemoryNames& names, const std::string& path, std::span<const NameCondition> conditions = {});

} // namespace tambrel
