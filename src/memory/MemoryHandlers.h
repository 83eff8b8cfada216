#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "memory/BankFile.h"
#include "memory/PatchRecord.h"
#include "midi/Midi.h"
#include "panel/Panel.h"
#include "platform/Platform.h"

namespace tambrel {

// The "Memory" group: the bank of 21 patch memories, its file beside the executable, and the
// Store and Recall buttons. A failure of the bank file is told to the user here, once, through
// the platform's message window; the panel goes on working behind it.
class MemoryHandlers {
public:
    MemoryHandlers(Panel& panel, Midi& midi, Platform& platform);
    // The bound handlers capture this object.
    MemoryHandlers(const MemoryHandlers&) = delete;
    MemoryHandlers& operator=(const MemoryHandlers&) = delete;

    // The bank file in use: the application's folder followed by "/Default.TBR", built afresh on
    // every call, unless another bank was chosen.
    std::string BankPath() const;
    // Works on the bank file at `path` from now on (empty: the application's own). With its slots
    // as read from it, at once; without, from the start's LoadBank.
    void UseBank(std::string path, std::optional<Memory> slots = std::nullopt);
    // The bank to start from while the bank's own folder holds none; empty when there is none.
    std::string StarterBankPath() const;
    // Start-up: reads every slot from the bank file.
    BankFileResult LoadBank();
    // "Ende": writes the bank file as every store does. The application ends next,
    // so a failure is told in a message that stays until the user has read it.
    BankFileResult SaveBank();

    // Captures the 48 patch controls into slot `index` and saves the bank. Sends nothing.
    void MemStore(int index);
    // Sets the 48 patch controls from slot `index` as it was stored last, by this panel or by
    // another one on the same bank file; each control that changes sends its own message.
    // Neither changes the pointer nor lets pending events run.
    void MemRecall(int index);
    // Slot `index` as it was stored last, by this panel or by another one on the same bank file.
    const PatchRecord& StoredPatch(int index);
    // Puts records into slots and saves the bank as a store does, but only while each slot holds
    // one of its condition's records in the file; otherwise nothing is written (the result is
    // refused) and the slots keep what the file holds. Says what went wrong; tells no one.
    BankFileResult PutSlots(std::span<const std::pair<int, PatchRecord>> records,
                            std::span<const SlotCondition> conditions);
    // The application's own bank file: its folder followed by "/Default.TBR".
    std::string OwnBankPath() const;
    // Whether the bank in use is the application's own.
    bool UsesOwnBank() const { return chosenBank_.empty(); }
    void kMemStore_Click(int Index);
    void kMemLoad_Click(int Index);

    // Runs after each store, with the slot's record as it stood before (stored by this panel or
    // another), before pending events run.
    std::function<void(int index, const PatchRecord& previous)> Stored;

    Memory& memory() { return memory_; }
    const Memory& memory() const { return memory_; }

private:
    BankFileResult reported(BankFileResult result);
    // A bank file that is there but was never read is not written over: the slots in memory are
    // not its patches.
    BankFileResult save(std::span<const SlotCondition> conditions = {});

    Panel& panel_;
    Midi& midi_;
    Platform& platform_;
    Memory memory_;
    std::string chosenBank_; // empty for the application's own
    // True once the slots came from the bank file or went to it.
    bool matchesFile_ = false;
};

} // namespace tambrel
