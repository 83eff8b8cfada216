#pragma once

#include <string>

#include "memory/PatchRecord.h"

namespace tambrel {

// What one memory holds: its patch record and its name.
struct MemoryContent {
    PatchRecord record;
    std::string name;
    friend bool operator==(const MemoryContent&, const MemoryContent&) = default;
};

// One memory as a step changed it (a Store, an import into it, a rename, a swap or a copy):
// what it held before and after. Undo puts `before` back, redo `after`.
struct MemoryChange {
    int slot = 0;
    MemoryContent before;
    MemoryContent after;
};

// Which way a step is taken: done (or done again), or undone.
enum class StepWay { Forward, Back };

// What became of a change of the memories.
struct MemoryEdit {
    enum class Outcome {
        Done,
        // Another panel stored into or named one of the memories since: nothing was written.
        Refused,
        // In the panel's memory, but the bank or its names could not be saved (told already).
        NotSaved,
    };
    Outcome outcome = Outcome::Done;
    std::string message; // why, when refused
};

} // namespace tambrel
