#pragma once

#include <array>
#include <string_view>

#include "midi/Midi.h"
#include "panel/Panel.h"

namespace tambrel {

// The order of the whole-patch transmission. Each entry names the control whose controller-map
// row gives the message; a waveform or filter-type entry stands for its whole group.
inline constexpr std::array<std::string_view, 32> kWholePatchOrder{
    "sA",    "sD",    "sS",         "sR",      "sA1", "sD1",     "sS1", "sR1",      "sA2",      "sD2",      "sS2",
    "sR2",   "sA3",   "sD3",        "sS3",     "sR3", "sVolume", "cLP", "sDetune2", "sDetune3", "cTri",     "cTri1",
    "cTri2", "cTri3", "sResonance", "sCutoff", "sFA", "sFD",     "sFS", "sFR",      "sFDepth",  "cReverse",
};

// Sends every sound parameter once more, read from the controls just before each message, with no
// handler raised and no pending event let run in between. After a recall or a random patch it is
// the only source of the Click-only sliders' messages and of the controls that kept their values.
void SendAllParameters(const Panel& panel, Midi& midi);

} // namespace tambrel
