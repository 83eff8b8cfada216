#include "library/PatchLibrary.h"

#include <algorithm>

#include "library/BankSwitch.h"
#include "memory/PatchRanges.h"
#include "memory/StoreRecall.h"

namespace tambrel {

PatchLibrary::PatchLibrary(Panel& panel, Platform& platform, MemoryHandlers& memory)
    : panel_(panel), platform_(platform), memory_(memory) {}

void PatchLibrary::changed() {
    if (Changed) Changed();
}

bool PatchLibrary::report(const BankFileResult& result) {
    if (!result.ok) platform_.ReportProblem(result.message);
    return result.ok;
}

void PatchLibrary::LoadNames() { report(tambrel::LoadNames(names_, NamesPath())); }

std::string PatchLibrary::NamesPath() const { return NamesPathOf(memory_.BankPath()); }

std::string PatchLibrary::NameOf(int index) {
    ReadNameChanges(names_, NamesPath());
    return names_.names.at(static_cast<std::size_t>(index));
}

std::optional<std::string> PatchLibrary::SetName(int index, const std::string& name) {
    if (auto problem = NameProblem(name)) return problem;
    const auto slot = static_cast<std::size_t>(index);
    names_.names.at(slot) = name;
    names_.namedSinceRead.at(slot) = true;
    report(SaveNames(names_, NamesPath()));
    changed();
    return std::nullopt;
}

PatchRecord PatchLibrary::PanelPatch() const {
    PatchRecord patch;
    CapturePanel(panel_, patch);
    return AsThePanelHoldsIt(patch);
}

bool PatchLibrary::holdsUnsavedWork() const {
    const auto& stored = memory_.memory().storedSinceRead;
    const auto& named = names_.namedSinceRead;
    return std::ranges::any_of(stored, [](bool b) { return b; }) ||
           std::ranges::any_of(named, [](bool b) { return b; });
}

bool PatchLibrary::OpenBank(const std::string& path) {
    if (holdsUnsavedWork())
        return report({false, "The panel stays on the memory bank \"" + memory_.BankPath() +
                                  "\": memories or names given since could not be saved there, and would be lost. "
                                  "Keep them with \"Save bank as...\" first."});
    Memory opened;
    if (!report(MemOpenFile(opened, path))) return false;
    memory_.UseBank(path, std::move(opened));
    LoadNames();
    changed();
    return true;
}

bool PatchLibrary::SaveBankAs(const std::string& path) {
    const std::string from = memory_.BankPath();
    if (SameFile(path, from)) return report(MemSaveFile(memory_.memory(), from, memory_.StarterBankPath()));
    Memory copy = memory_.memory();
    if (!report(MemSaveFileAs(copy, from, path))) return false;
    memory_.UseBank(path, std::move(copy));
    if (!names_.unreadNames.empty()) {
        report({false, "The memory names were not copied to \"" + NamesPathOf(path) + "\": the names file \"" +
                           NamesPathOf(from) + "\" could not be read (" + names_.unreadNames + ")."});
    } else {
        // The names come along: every one of them is this panel's word for the copy.
        MemoryNames names = names_;
        names.namedSinceRead.fill(true);
        report(SaveNames(names, NamesPathOf(path)));
    }
    LoadNames();
    changed();
    return true;
}

} // namespace tambrel
