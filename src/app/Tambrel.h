#pragma once

#include "midi/Midi.h"
#include "panel/Panel.h"
#include "panel/Platform.h"
#include "sound/SoundHandlers.h"

namespace tambrel {

// The whole panel without a window: the controls, the MIDI routines and the handlers of every
// subsystem, bound together. The Qt window is a view of `panel`; tests build this with fakes.
class Tambrel {
public:
    Tambrel(MidiPort& port, Platform& platform);
    // With a random source of the caller's instead of the fixed-seed one.
    Tambrel(MidiPort& port, Platform& platform, RandomSource& random);

    // The window's load: opens MIDI output device 1.
    void Form_Load();
    // "Ende": closes the port and ends the application.
    void kEnde_Click();

    Panel panel;
    Midi midi;

private:
    FixedSeedRandom fixedSeedRandom_;
    Platform& platform_;
    SoundHandlers sound_;
};

} // namespace tambrel
