#pragma once

#include <string>

#include "app/CommandLine.h"

namespace tambrel {

// What a patch command did: its exit status and what it has to say on standard error.
struct CommandOutcome {
    int exitCode = 0;
    std::string error;
};

// Runs `--export-patch` or `--import-patch` on the bank file at `bankPath` (`starterPath`: the bank
// to start from while that one is not there, as the panel does; may be empty). An export writes
// the memory as the panel shows it once recalled, with its name; an import stores the patch
// into the memory crash-safely, keeping the memory's reserved words, and names it after the patch
// when the patch has a name. A bank or patch that cannot be read is refused with exit status 1.
CommandOutcome RunPatchCommand(const PatchCommand& command, const std::string& bankPath,
                               const std::string& starterPath = {});

} // namespace tambrel
