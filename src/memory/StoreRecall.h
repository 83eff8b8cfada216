#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "memory/PatchRecord.h"
#include "panel/Panel.h"

namespace tambrel {

// The order in which a recall sets the 48 controls. It decides the order of the messages on the
// wire: the "Global" envelope sliders and waveform boxes come before the oscillators' own, so
// their copies into the oscillators are set right again by the later steps.
inline constexpr std::array<std::string_view, 48> kRecallOrder{
    "sA",      "sD",    "sS",          "sR",       "sA1",      "sD1",        "sS1",     "sR1",
    "sA2",     "sD2",   "sS2",         "sR2",      "sA3",      "sD3",        "sS3",     "sR3",
    "sVolume", "cHold", "tNoteOffset", "sDetune2", "sDetune3", "cTri",       "cSaw",    "cSquare",
    "cNoise",  "cTri1", "cSaw1",       "cSquare1", "cNoise1",  "cTri2",      "cSaw2",   "cSquare2",
    "cNoise2", "cTri3", "cSaw3",       "cSquare3", "cNoise3",  "sResonance", "sCutoff", "sFA",
    "sFD",     "sFS",   "sFR",         "sFDepth",  "cReverse", "cLP",        "cHP",     "cBP",
};

// The number that field `f` stores for the panel as it stands. Reading raises nothing.
std::int16_t StoredNumber(const Panel& panel, const PatchField& f);
// Sets the control of field `f` from a stored number, which runs the control's handler when its
// value changes. A slider takes the nearest end of its range for a number beyond it.
void SetFromStored(Panel& panel, const PatchField& f, std::int16_t stored);

// Captures the 48 controls into `record`; its reserved words stay as they are.
void CapturePanel(const Panel& panel, PatchRecord& record);
// Sets the 48 controls from `record` in the recall order.
void SetPanelFrom(Panel& panel, const PatchRecord& record);

} // namespace tambrel
