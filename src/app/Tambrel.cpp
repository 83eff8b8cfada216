#include "app/Tambrel.h"

namespace tambrel {

Tambrel::Tambrel(MidiPort& port, Platform& platform) : Tambrel(port, platform, nullptr) {}

Tambrel::Tambrel(MidiPort& port, Platform& platform, RandomSource& random) : Tambrel(port, platform, &random) {}

Tambrel::Tambrel(MidiPort& port, Platform& platform, RandomSource& random, RandomSource& mutation)
    : Tambrel(port, platform, &random, &mutation) {}

Tambrel::Tambrel(MidiPort& port, Platform& platform, RandomSource* random, RandomSource* mutation)
    : midi(port), memory(panel, midi, platform), library(panel, platform, memory), keyboard(panel, midi),
      sequencer(panel, midi, platform, keyboard), platform_(platform),
      sound_(panel, midi, platform, random ? *random : fixedSeedRandom_),
      design(panel, midi, platform, memory, library, sound_, sequencer, mutation ? *mutation : freshRandom_) {
    panel.button("kEnde").Click = [this] { kEnde_Click(); };
}

void Tambrel::Form_Load() {
    midi.MidiOpen(kOutputDevice); // whether it opened is not looked at: the panel works without it
    keyboard.TakeNoteOffsetFromText();
    memory.LoadBank();
    library.LoadNames();
    memory.MemRecall(0); // no whole-patch transmission: only the controls that change send
    platform_.LetPendingEventsRun();
    sequencer.TakeSeqReloadFromSpeed();
    sequencer.StartAtStepOne();
    design.Started();
}

void Tambrel::kEnde_Click() {
    // Before the close: a note left on would sound on after the panel has gone.
    EndOwnNotes();
    midi.MidiClose();
    memory.SaveBank(); // crash-safe; never over a bank that could not be read
    platform_.EndApplication();
}

std::vector<int> Tambrel::OwnSoundingNotes() const { return keyboard.sounding.inOrderOfBeginning(); }

void Tambrel::EndOwnNotes() {
    // A copy: each Note Off takes its note out of the bookkeeping.
    for (const int note : OwnSoundingNotes())
        midi.MidiSend(kNoteOff, note, kVelocity);
}

} // namespace tambrel
