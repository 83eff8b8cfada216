/*
 * Builds the window caption from the state passed in: PanelCaption writes the memory part and ends
 * with OutputStateText, while the input and learning texts are left for the caller to append. Each
 * optional part brings its own leading separator or is empty, so parts join by plain
 * concatenation.
 */
#include "design/Caption.h"

#include "design/SoundDesign.h"
#include "panel/Layout.h"

namespace tambrel {

std::string OutputStateText(const OutputState& output) {
    switch (output.status) {
    case OutputStatus::Open:
        return {};
    case OutputStatus::NoOutput:
        return " - no MIDI output";
    case OutputStatus::Waiting:
        return " - waiting for " + output.port;
    }
    return {};
}

std::string InputStateText(const InputState& input) {
    if (input.status != InputStatus::Waiting) return {};
    return " - waiting for input " + input.port;
}

std::string LearningText(const std::optional<std::string>& control) {
    if (!control) return {};
    return " - learning a MIDI controller for " + StepLabelOf(*control) + " (Esc ends)";
}

std::string PanelCaption(const PanelOrigin& origin, const OutputState& output) {
    std::string caption = std::string(kWindowCaption) + " - memory " + std::to_string(origin.memory);
    // A name that is set but empty counts as none, so no bare colon follows the number.
    if (origin.name && !origin.name->empty()) caption += ": " + *origin.name;
    if (origin.changed) caption += "*";
    if (origin.comparing) caption += " (stored)";
    if (!origin.bank.empty()) caption += " - " + origin.bank;
    return caption + OutputStateText(output);
}

} // namespace tambrel
