#pragma once

#include <functional>
#include <string>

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

    // The linked "Global" handlers.
    void sA_Change() { LinkGlobalEnvelope(kEnvelopeLinks[0]); }
    void sD_Change() { LinkGlobalEnvelope(kEnvelopeLinks[1]); }
    void sS_Change() { LinkGlobalEnvelope(kEnvelopeLinks[2]); }
    void sR_Change() { LinkGlobalEnvelope(kEnvelopeLinks[3]); }
    void cTri_Click() { LinkGlobalWaveform(); }
    void cSaw_Click() { LinkGlobalWaveform(); }
    void cSquare_Click() { LinkGlobalWaveform(); }
    void cNoise_Click() { LinkGlobalWaveform(); }

    // Every other sound control's handler: its row's one message.
    void Send(const ControllerRow& row);
    // "Randomize": a random patch, then the whole patch once more; pending window events run
    // after each.
    void Command1_Click();
    // How "Randomize" sets its random patch on the panel; the plain random patch unless sound
    // design keeps some groups as they are.
    std::function<void(Panel&, RandomSource&)> SetRandomPatch = RandomPatch;
    // While set, the "Global" group does not carry its settings into the controls for which it
    // answers true: sound design sets a patch around locked groups without touching them.
    std::function<bool(const std::string& control)> KeepsAsIs;

private:
    bool keepsAsIs(const std::string& control) const { return KeepsAsIs && KeepsAsIs(control); }
    // Copies the global stage into the three oscillators (each changed slider sends its own
    // message), then sends the global message.
    void LinkGlobalEnvelope(const EnvelopeLink& link);
    // Copies all four global waveform states into the oscillators, whichever box was clicked,
    // then sends the global mask as it stood before the copies.
    void LinkGlobalWaveform();
    void bind(const ControllerRow& row);

    Panel& panel_;
    Midi& midi_;
    Platform& platform_;
    RandomSource& random_;
};

} // namespace tambrel
