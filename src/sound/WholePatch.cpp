#include "sound/WholePatch.h"

#include "sound/ControllerMap.h"

namespace tambrel {

// The resonance goes out direct, as its slider's own handler and the stored patch have it, so the
// synthesizer holds what the panel shows.
void SendAllParameters(const Panel& panel, Midi& midi) {
    for (auto control : kWholePatchOrder)
        midi.MidiSend(MessageFor(panel, ControllerRowOf(control)));
}

} // namespace tambrel
