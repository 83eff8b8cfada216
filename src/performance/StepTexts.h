#pragma once

#include <string>

#include "performance/Sequencer.h"

namespace tambrel {

// The own speed's step and its tempo: "430 ms a step (69.8 BPM in eighths)", with R = SeqReload
// (a step lasts 150 + (R - 1) x 20 ms, 150 ms for R of 1 or less) and the steps a beat in words.
std::string OwnSpeedText(int seqReload, int stepsPerBeat);

// The speed slider's tip: the own speed's step and tempo, or the clock followed with its tempo;
// a followed clock that does not lead says so, with the own speed it keeps meanwhile on a second
// line.
std::string SpeedTip(Sequencer& sequencer);

// The eight steps with the notes they play at the Note Offset now: "1 C4, 2 E4, 3 rest, 4 empty,
// ..."; "empty" for a step never learned, "rest" for the rest key, "off range" for a note the
// Note Offset pushes outside the MIDI range.
std::string StepsText(const Sequencer& sequencer);

} // namespace tambrel
