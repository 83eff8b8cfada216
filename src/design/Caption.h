#pragma once

#include <optional>
#include <string>

#include "midi/InputPort.h"
#include "midi/OutputPort.h"

namespace tambrel {

// What the caption tells of the panel: the memory it came from (the one last recalled or
// stored), that memory's name if it has one, whether the panel differs from it as stored, and
// whether it shows that memory for a comparison.
struct PanelOrigin {
    int memory = 0;
    std::optional<std::string> name;
    bool changed = false;
    bool comparing = false;
    // The bank's file name, when it is not the panel's own bank.
    std::string bank = {};
};

// "Tambrel controller - memory N[: name][*][ (stored)][ - BANK][ - output state]".
std::string PanelCaption(const PanelOrigin& origin, const OutputState& output);

// The part of the caption after the panel's own: empty while the output is open, else what is
// missing (" - no MIDI output", " - waiting for PORT").
std::string OutputStateText(const OutputState& output);

// The part after that for the MIDI input: empty with no input or while it is open, else
// " - waiting for input PORT".
std::string InputStateText(const InputState& input);

// While a control waits to learn a MIDI controller: " - learning a MIDI controller for Filter
// Cutoff (Esc ends)"; else empty.
std::string LearningText(const std::optional<std::string>& control);

} // namespace tambrel
