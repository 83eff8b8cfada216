#pragma once

#include <vector>

#include "design/Mutation.h"
#include "design/SoundDesign.h"
#include "library/PatchLibrary.h"
#include "memory/MemoryHandlers.h"
#include "midi/Midi.h"
#include "panel/Panel.h"
#include "performance/Keyboard.h"
#include "performance/Sequencer.h"
#include "platform/Platform.h"
#include "sound/SoundHandlers.h"

namespace tambrel {

// The whole panel without a window: the controls, the MIDI routines and the handlers of every
// subsystem, bound together. The Qt window is a view of `panel`; tests build this with fakes.
// The handlers hold on to this object, so it neither copies nor moves.
class Tambrel {
public:
    // The MIDI output device that the load opens.
    static constexpr std::int16_t kOutputDevice = 1;

    Tambrel(MidiPort& port, Platform& platform);
    // With a random source of the caller's instead of the fixed-seed one.
    Tambrel(MidiPort& port, Platform& platform, RandomSource& random);
    // With random sources of the caller's for "Randomize" and for mutations.
    Tambrel(MidiPort& port, Platform& platform, RandomSource& random, RandomSource& mutation);
    Tambrel(const Tambrel&) = delete;
    Tambrel& operator=(const Tambrel&) = delete;

    // The window's load, before the window is shown: opens MIDI output device 1, takes the Note
    // Offset, reads the bank and sets the panel to memory 0 (each control that this changes sends
    // its message), lets pending events run and sets the sequencer's timing. Whatever is wrong
    // (no output, a bank that cannot be read) the panel still comes up; a bank problem is shown.
    void Form_Load();
    // "Ende": ends the panel's own notes that still sound, closes the port, writes the bank and
    // ends the application at once.
    void kEnde_Click();

    // The notes of the panel's own that sound now, each once, in the order they began: what went
    // out through `midi` from the keys, the computer keyboard and the sequencer (kept by
    // keyboard.sounding). Notes that reach the synthesizer another way join that bookkeeping, so
    // that "Ende" ends them too.
    std::vector<int> OwnSoundingNotes() const;

    Panel panel;
    Midi midi;
    // The Store and Recall buttons and the bank of patch memories behind them.
    MemoryHandlers memory;
    // Names of the memories, patch files and other banks; follows which memory was last used.
    PatchLibrary library;
    // The keys and the sequencer; the panel's start sets their NoteOffset, SeqReload and SeqStep
    // through TakeNoteOffsetFromText, TakeSeqReloadFromSpeed and StartAtStepOne.
    Keyboard keyboard;
    Sequencer sequencer;

private:
    Tambrel(MidiPort& port, Platform& platform, RandomSource* random, RandomSource* mutation = nullptr);
    // A Note Off for each of OwnSoundingNotes: no note of the panel's outlives it.
    void EndOwnNotes();

    FixedSeedRandom fixedSeedRandom_; // constructed before the handlers that may draw from it
    Platform& platform_;
    SoundHandlers sound_;
    FreshRandom freshRandom_;

public:
    // Undo, compare, mutate and locks; made last, as it wraps the memory buttons' and
    // "Randomize"'s handlers.
    SoundDesign design;
};

} // namespace tambrel
