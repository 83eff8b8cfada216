/*
 * Joins the records of the bank, kept by the memory handlers, with their names, kept in names_,
 * and presents both as one memory. Looking up a memory's content first takes in what other panels
 * wrote to the two files; edits change the held copy, mark the slot and save at once. Switching
 * banks goes through UseBank and then LoadNames, in that order, because the names path is derived
 * from the bank path. The marks of unsaved slots decide whether another bank may be opened.
 */
#include "library/PatchLibrary.h"

#include <algorithm>
#include <vector>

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
    // Without the mark the save would take this slot's name from the file and drop the new one.
    names_.namedSinceRead.at(slot) = true;
    // A failed save is reported but the name stays held; an empty result means that the name is
    // valid, not that it is on disk.
    report(SaveNames(names_, NamesPath()));
    changed();
    return std::nullopt;
}

PatchRecord PatchLibrary::PanelPatch() const {
    PatchRecord patch;
    CapturePanel(panel_, patch);
    return AsThePanelHoldsIt(patch);
}

bool PatchLibrary::HoldsBlank(int index) const {
    const PatchRecord& patch = HeldPatch(index);
    return std::ranges::all_of(kPatchRecordLayout,
                               [&](const PatchField& f) { return f.rule == Stored::Reserved || patch[f] == 0; });
}

void PatchLibrary::LookAgain() {
    // Copies, not references: ContentOf updates both sets in place, and the comparison needs the
    // state before.
    const auto records = memory_.memory().records;
    const auto names = names_.names;
    for (int i = 0; i < kSlotCount; ++i)
        ContentOf(i);
    if (records != memory_.memory().records || names != names_.names) changed();
}

MemoryContent PatchLibrary::ContentOf(int index) { return {memory_.StoredPatch(index), NameOf(index)}; }

MemoryEdit PatchLibrary::PutMemories(std::span<const MemoryChange> changes, StepWay way) {
    // For a change from A to B, a step back yields B as `from` and A as `to`.
    auto ends = [way](const MemoryChange& c) {
        return way == StepWay::Back ? std::pair(&c.after, &c.before) : std::pair(&c.before, &c.after);
    };
    auto refused = [](int slot, const std::string& what) {
        return MemoryEdit{MemoryEdit::Outcome::Refused,
                          "memory " + std::to_string(slot) + " was " + what + " by another panel since"};
    };
    // Names first: the bank's own save below checks its records again under its lock.
    std::vector<std::pair<int, PatchRecord>> records;
    std::vector<SlotCondition> recordConditions;
    std::vector<NameCondition> nameConditions;
    for (const auto& c : changes) {
        const auto [from, to] = ends(c);
        const MemoryContent now = ContentOf(c.slot);
        // A memory that already has the `to` end passes as well, so a step that was partly done
        // can be repeated. A refusal in this loop returns before anything is written.
        if (now.record != from->record && now.record != to->record) return refused(c.slot, "stored into");
        if (now.name != from->name && now.name != to->name) return refused(c.slot, "named");
        if (from->record != to->record) {
            records.emplace_back(c.slot, to->record);
            recordConditions.push_back({c.slot, {from->record, to->record}});
        }
        // The order matters: allowed[1] is read below as the name to set.
        if (from->name != to->name) nameConditions.push_back({c.slot, {from->name, to->name}});
    }
    MemoryEdit edit;
    if (!records.empty()) {
        const auto saved = memory_.PutSlots(records, recordConditions);
        // The names have not been touched yet, so a refused record stops both halves of the step.
        if (saved.refused) return {MemoryEdit::Outcome::Refused, saved.message};
        if (!report(saved)) edit.outcome = MemoryEdit::Outcome::NotSaved;
    }
    if (!nameConditions.empty()) {
        for (const auto& c : nameConditions) {
            const auto slot = static_cast<std::size_t>(c.slot);
            names_.names.at(slot) = c.allowed[1];
            names_.namedSinceRead.at(slot) = true;
        }
        // Refused only when another panel named one of them in the moment since the look above:
        // the records have moved by then, so the step stands, and the names are as that panel left them.
        if (!report(SaveNames(names_, NamesPath(), nameConditions))) edit.outcome = MemoryEdit::Outcome::NotSaved;
    }
    changed();
    return edit;
}

bool PatchLibrary::holdsUnsavedWork() const {
    const auto& stored = memory_.memory().storedSinceRead;
    const auto& named = names_.namedSinceRead;
    return std::ranges::any_of(stored, [](bool b) { return b; }) ||
           std::ranges::any_of(named, [](bool b) { return b; });
}

std::string PatchLibrary::ChosenPath(const std::string& path) const {
    return SameFile(path, memory_.OwnBankPath()) ? std::string() : path;
}

bool PatchLibrary::NewBank(const std::string& path) {
    // OpenBank tests this too, but by then the new file would already have been made.
    if (holdsUnsavedWork())
        return report({false, "No new bank was made: memories or names given since could not be saved in \"" +
                                  memory_.BankPath() +
                                  "\", and would be lost. Keep them with \"Save bank as...\" first."});
    if (!report(MemNewFile(path))) return false;
    return OpenBank(path);
}

bool PatchLibrary::OpenBank(const std::string& path) {
    if (holdsUnsavedWork())
        return report({false, "The panel stays on the memory bank \"" + memory_.BankPath() +
                                  "\": memories or names given since could not be saved there, and would be lost. "
                                  "Keep them with \"Save bank as...\" first."});
    // Read into a local first, so that a failed open leaves the bank in use as it is.
    Memory opened;
    if (!report(MemOpenFile(opened, path))) return false;
    memory_.UseBank(ChosenPath(path), std::move(opened));
    LoadNames();
    changed();
    return true;
}

bool PatchLibrary::SaveBankAs(const std::string& path) {
    const std::string from = memory_.BankPath();
    if (SameFile(path, from)) return report(MemSaveFile(memory_.memory(), from, memory_.StarterBankPath()));
    // There is no test for unsaved work, as this is the way out that NewBank and OpenBank point
    // to. The save works on a copy, so a failure leaves the held memory unchanged.
    Memory copy = memory_.memory();
    if (!report(MemSaveFileAs(copy, from, path))) return false;
    memory_.UseBank(ChosenPath(path), std::move(copy));
    if (!names_.unreadNames.empty()) {
        report({false, "The memory names were not copied to \"" + NamesPathOf(path) + "\": the names file \"" +
                           NamesPathOf(from) + "\" could not be read (" + names_.unreadNames + ")."});
    } else {
        // The names come along: every one of them is this panel's word for the copy.
        MemoryNames names = names_;
        // SaveNames writes just the marked names and takes the rest from the file there. With all
        // marked, even the empty ones, an older names file at the new path adds none of its names.
        names.namedSinceRead.fill(true);
        report(SaveNames(names, NamesPathOf(path)));
    }
    LoadNames();
    changed();
    return true;
}

} // namespace tambrel
