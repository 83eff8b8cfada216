#pragma once

#include <string_view>

#include "midi/Midi.h"
#include "panel/Panel.h"
#include "platform/Platform.h"
#include "sound/ControllerMap.h"
#include "sound/RandomPatch.h"

namespace tambrel {

// The handlers of the sound controls: each turns its control's state into one message, sent at
// once. The "Global" envelope sliders and waveform boxes first carry their setting into the
// three oscillators, whose own handlers send on the way.
class SoundHandlers {
public:
    SoundHandlers(Panel& panel, Midi& midi, Platform& platform, RandomSource& random);
    // The bound handlers capture this object.
    SoundHandlers(const SoundHandlers&) = delete;
    SoundHandlers& operator=(const SoundHandlers&) = delete;

    // sA_Change, sD_Change, sS_Change, sR_Change; `stage` is "A", "D", "S" or "R".
    void GlobalEnvelope_Change(std::string_view stage);
    // cTri_Click, cSaw_Click, cSquare_Click, cNoise_Click: the same whichever box was clicked.
    void GlobalWaveform_Click();
    // Every other sound control's handler.
    void Send(const ControllerRow& row);
    // "Randomize": a random patch, then the whole patch once more; pending window events run
    // after each.
    void Command1_Click();

private:
    void bind(const ControllerRow& row);

    Panel& panel_;
    Midi& midi_;
    Platform& platform_;
    RandomSource& random_;
};

} // namespace tambrel
