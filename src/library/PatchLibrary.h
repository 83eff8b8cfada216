#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "library/MemoryChange.h"
#include "library/MemoryNames.h"
#include "memory/MemoryHandlers.h"
#include "memory/PatchRecord.h"
#include "panel/Panel.h"
#include "platform/Platform.h"

namespace tambrel {

// The patches beyond the 21 slots: names for the memories, patches that leave the panel and come
// back, and other bank files. A problem with a file is told to the user through the platform's
// message window, once; the panel goes on working behind it.
class PatchLibrary {
public:
    PatchLibrary(Panel& panel, Platform& platform, MemoryHandlers& memory);
    // The bound handlers capture this object.
    PatchLibrary(const PatchLibrary&) = delete;
    PatchLibrary& operator=(const PatchLibrary&) = delete;

    // The bank file in use.
    std::string BankPath() const { return memory_.BankPath(); }
    // Reads the names of the bank in use, at the start once the bank is read.
    void LoadNames();
    // The names file of the bank in use.
    std::string NamesPath() const;
    // The name of memory `index`, empty when it has none; a name another panel on the same bank
    // gave since shows too.
    std::string NameOf(int index);
    // Names memory `index` (the empty name takes its name away) and saves the names. When `name`
    // cannot be a name, says why and changes nothing.
    std::optional<std::string> SetName(int index, const std::string& name);
    // The panel as a patch: its 48 controls as a store keeps them, each within its control's range.
    PatchRecord PanelPatch() const;

    // Memory `index` as it stands now, stored or named by this panel or another.
    MemoryContent ContentOf(int index);
    // The name and record of memory `index` as this panel last read or wrote them, without a look
    // at the files, for views that show all the memories often.
    const std::string& HeldName(int index) const { return names_.names.at(static_cast<std::size_t>(index)); }
    const PatchRecord& HeldPatch(int index) const { return memory_.memory()(index); }
    // Whether memory `index` holds the blank patch of a new bank (every number of the patch zero).
    bool HoldsBlank(int index) const;
    // Takes in what other panels stored or named since; runs Changed when anything did.
    void LookAgain();
    // Takes the changes one way: each memory gets its record and name of that end, saved at once
    // (the bank crash-safely under its lock, as a store, and the names beside it). Only while
    // each memory still holds what the other end has, or already this end: a memory that another
    // panel stored into or named since is left as it is, nothing is written, and the edit is
    // refused with the reason. A save that fails is told here.
    MemoryEdit PutMemories(std::span<const MemoryChange> changes, StepWay way);

    // Works on the bank file at `path` from now on, with its names; the panel keeps its state.
    // False when the panel stays on its bank (the reason is told).
    bool OpenBank(const std::string& path);
    // Writes a copy of the bank, with its names, to `path` and works on that from now on.
    bool SaveBankAs(const std::string& path);
    // Makes a bank of 21 blank memories at `path`, where there is no file yet, and works on it.
    bool NewBank(const std::string& path);

    // Runs after a memory was named here or the panel switched banks: what shows a memory's name
    // or compares the panel with a memory then looks again.
    std::function<void()> Changed;

private:
    void changed();
    bool report(const BankFileResult& result);
    // Stores that could not be saved would be lost by a switch to another bank.
    bool holdsUnsavedWork() const;
    // What the memory handlers keep of a bank chosen at `path`: nothing for the panel's own.
    std::string ChosenPath(const std::string& path) const;

    Panel& panel_;
    Platform& platform_;
    MemoryHandlers& memory_;
    MemoryNames names_;
};

} // namespace tambrel
