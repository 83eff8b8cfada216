/*
 * Moves patches between the panel and the memory slots and keeps those slots in step with a bank
 * file that other panels may share. A store picks up changes from the file, captures the panel
 * into one slot, marks it as stored here and saves; a recall picks up changes too, then sets the
 * panel from the slot. Both depend on matchesFile_, which tells whether the slots in memory belong
 * to the file in use.
 */
#include "memory/MemoryHandlers.h"

#include <filesystem>

#include "memory/StoreRecall.h"
#include "sound/WholePatch.h"

namespace tambrel {

MemoryHandlers::MemoryHandlers(Panel& panel, Midi& midi, Platform& platform)
    : panel_(panel), midi_(midi), platform_(platform) {
    panel_.buttonArray("kMemStore").Click = [this](int index) { kMemStore_Click(index); };
    panel_.buttonArray("kMemLoad").Click = [this](int index) { kMemLoad_Click(index); };
}

std::string MemoryHandlers::OwnBankPath() const { return platform_.ApplicationFolder() + "/" + kBankFileName; }

std::string MemoryHandlers::BankPath() const { return chosenBank_.empty() ? OwnBankPath() : chosenBank_; }

// Given slots replace the whole Memory, stored marks and file stamp included, and count as
// matching the file, so saves go through without a LoadBank.
void MemoryHandlers::UseBank(std::string path, std::optional<Memory> slots) {
    chosenBank_ = std::move(path);
    if (!slots) return;
    memory_ = std::move(*slots);
    matchesFile_ = true;
}

std::string MemoryHandlers::StarterBankPath() const {
    if (!chosenBank_.empty()) return {}; // a bank of the user's choice starts from nothing else
    const std::string folder = platform_.StarterBankFolder();
    return folder.empty() ? folder : folder + "/" + kBankFileName;
}

BankFileResult MemoryHandlers::reported(BankFileResult result) {
    if (!result.ok) platform_.ReportProblem(result.message);
    return result;
}

BankFileResult MemoryHandlers::LoadBank() {
    matchesFile_ = true; // even when unreadable: the bank then guards itself against saves
    return reported(MemLoadFile(memory_, BankPath(), StarterBankPath()));
}

BankFileResult MemoryHandlers::save(std::span<const SlotCondition> conditions) {
    const std::string path = BankPath();
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link counts as present. A status
    // that cannot be determined is not not_found either, and the save is refused.
    if (!matchesFile_ && std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        return {false,
                "The memory bank \"" + path +
                    "\" was not saved: it was not read since the panel started, "
                    "and saving would write empty memories over the patches it holds. The file is left as it is."};
    auto result = MemSaveFile(memory_, path, StarterBankPath(), conditions);
    if (result.ok) matchesFile_ = true;
    return result;
}

BankFileResult MemoryHandlers::SaveBank() {
    auto result = save();
    if (!result.ok) platform_.ReportProblemBeforeEnd(result.message);
    return result;
}

void MemoryHandlers::MemStore(int index) {
    platform_.SetBusyPointer(true);
    // What the store writes over, another panel's store included, so that it can be put back.
    const PatchRecord previous = StoredPatch(index);
    CapturePanel(panel_, memory_(index));
    // Without this mark the save would take the file's record for the slot and drop the capture.
    memory_.storedSinceRead.at(static_cast<std::size_t>(index)) = true;
    const auto saved = save();
    platform_.SetBusyPointer(false);
    // After the pointer is back, so the message window does not come up under an hourglass.
    reported(saved);
    // Runs even when the save failed, since the slot in memory has changed either way.
    if (Stored) Stored(index, previous);
}

BankFileResult MemoryHandlers::PutSlots(std::span<const std::pair<int, PatchRecord>> records,
                                        std::span<const SlotCondition> conditions) {
    // All slots are filled and marked before the one save, so a move between two slots reaches the
    // file in a single write or not at all.
    for (const auto& [slot, record] : records) {
        memory_(slot) = record;
        memory_.storedSinceRead.at(static_cast<std::size_t>(slot)) = true;
    }
    return save(conditions);
}

const PatchRecord& MemoryHandlers::StoredPatch(int index) {
    if (matchesFile_) MemReadChanges(memory_, BankPath());
    return memory_(index);
}

void MemoryHandlers::MemRecall(int index) { SetPanelFrom(panel_, StoredPatch(index)); }

void MemoryHandlers::kMemStore_Click(int Index) {
    MemStore(Index);
    platform_.LetPendingEventsRun();
}

void MemoryHandlers::kMemLoad_Click(int Index) {
    platform_.SetBusyPointer(true);
    MemRecall(Index);
    platform_.LetPendingEventsRun();
    // Comes after the recall because it is handed the panel, not the slot.
    SendAllParameters(panel_, midi_);
    platform_.LetPendingEventsRun();
    platform_.SetBusyPointer(false);
}

} // namespace tambrel
