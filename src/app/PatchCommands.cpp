/*
 * Copies one patch between a memory bank and a patch file. An export only reads the bank; an
 * import loads it, changes one memory and saves it again. Names are kept in a separate file whose
 * path is derived from the bank's, so they can fail on their own: an export then only warns, while
 * an import reports failure after the patch is stored.
 */
#include "app/PatchCommands.h"

#include "library/MemoryNames.h"
#include "library/PatchFile.h"
#include "memory/BankFile.h"
#include "memory/PatchRanges.h"
#include "memory/SafeFile.h"

namespace tambrel {

namespace {

CommandOutcome Refused(const std::string& message) { return {1, message + "\n"}; }

// The slots of the bank as the panel's start reads them, without making a file that is not there.
BankFileResult ReadBank(Memory& memory, const std::string& bankPath, const std::string& starterPath) {
    // The first file that exists decides. A bank that is there but cannot be read ends the search
    // with an error instead of falling back to the starter bank.
    for (const auto& path : {bankPath, starterPath}) {
        if (path.empty()) continue;
        const auto file = ReadPlainFile(path, IfMissing::Absent, kBankBytes);
        if (file.problem)
            return {false, "Could not " + file.problem->action + " the memory bank \"" + path +
                               "\": " + file.problem->reason + "."};
        if (!file.exists) continue;
        DecodeBank(file.bytes, memory);
        return {};
    }
    return {}; // no bank yet: every memory is empty
}

CommandOutcome ExportPatch(const PatchCommand& command, const std::string& bankPath, const std::string& starterPath) {
    Memory memory;
    if (auto read = ReadBank(memory, bankPath, starterPath); !read.ok) return Refused(read.message);
    MemoryNames names;
    std::string warning;
    // Names that cannot be loaded do not stop the export: the warning is returned with exit status
    // 0, or put before the message if writing fails.
    if (auto loaded = LoadNames(names, NamesPathOf(bankPath)); !loaded.ok) warning = loaded.message + "\n";
    const Patch patch{AsThePanelHoldsIt(memory(command.memory)), names.names[static_cast<std::size_t>(command.memory)]};
    if (auto problem = WritePatchFile(command.file, patch)) return Refused(warning + *problem);
    return {0, warning};
}

CommandOutcome ImportPatch(const PatchCommand& command, const std::string& bankPath, const std::string& starterPath) {
    // The patch file is read before the bank is loaded, so a bad patch ends the import with
    // nothing written.
    const auto read = ReadPatchFile(command.file);
    if (!read.patch)
        return Refused("Could not import the patch file \"" + command.file + "\": " + read.problem +
                       ". The bank is left as it is.");
    Memory memory;
    if (auto loaded = MemLoadFile(memory, bankPath, starterPath); !loaded.ok) return Refused(loaded.message);
    TakePanelFields(memory(command.memory), read.patch->record);
    memory.storedSinceRead[static_cast<std::size_t>(command.memory)] = true;
    if (auto saved = MemSaveFile(memory, bankPath, starterPath); !saved.ok) return Refused(saved.message);
    if (read.patch->name.empty()) return {}; // the memory keeps its name, as after a store
    MemoryNames names;
    const std::string namesPath = NamesPathOf(bankPath);
    auto named = LoadNames(names, namesPath);
    // Names that could not be loaded are not saved either, so the file is not overwritten with an
    // incomplete set.
    if (named.ok) {
        names.names[static_cast<std::size_t>(command.memory)] = read.patch->name;
        names.namedSinceRead[static_cast<std::size_t>(command.memory)] = true;
        named = SaveNames(names, namesPath);
    }
    // Exit status 1 here does not mean an unchanged bank: the patch was saved above.
    if (!named.ok)
        return Refused("The patch is stored in memory " + std::to_string(command.memory) +
                       ", but not its name: " + named.message);
    return {};
}

} // namespace

// Expects command.memory to be within 0 to 20, as it is used directly as an index.
CommandOutcome RunPatchCommand(const PatchCommand& command, const std::string& bankPath,
                               const std::string& starterPath) {
    return command.kind == PatchCommand::Kind::Export ? ExportPatch(command, bankPath, starterPath)
                                                      : ImportPatch(command, bankPath, starterPath);
}

} // namespace tambrel
