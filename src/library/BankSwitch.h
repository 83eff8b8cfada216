#pragma once

#include <string>

#include "memory/BankFile.h"
#include "memory/PatchRecord.h"

namespace tambrel {

// Reads the existing bank file at `path` into `memory`, as the start reads the bank, for a panel
// that is to work on it from now on. A file that is not there, cannot be read or holds text
// rather than patches changes nothing: the panel stays on the bank it has.
BankFileResult MemOpenFile(Memory& memory, const std::string& path);

// Writes every slot of `memory` to the file at `to`, a copy of the bank file at `from`: the bytes
// of `from` that are not the panel's (the rest of each record, anything after the 21st) come
// along. Crash-safe and under the lock of `to`'s folder, as a save is; a file at `to` that the
// user may not write is left as it is. On success `memory` stands as read from `to`.
BankFileResult MemSaveFileAs(Memory& memory, const std::string& from, const std::string& to);

// Makes a bank of 21 blank memories (every byte zero) at `path`, crash-safely and under its
// folder's lock. Never over a file that is there, nor beside a names file left there, whose names
// the new bank would take.
BankFileResult MemNewFile(const std::string& path);

// Whether two paths name the same file (links followed), so that a save under "another" name is
// a save of the bank itself.
bool SameFile(const std::string& a, const std::string& b);

} // namespace tambrel
