/*
 * Turns a controller into its text and back, so that a controller numbered 0 to 127 survives the
 * round trip unchanged.
 */
#include "midi/MidiController.h"

#include <charconv>

namespace tambrel {

namespace {
constexpr std::string_view kControlChangePrefix = "CC ";
constexpr std::string_view kPitchBendText = "Pitch Bend";
} // namespace

std::string ControllerText(const MidiController& controller) {
    if (controller.kind == MidiController::Kind::PitchBend) return std::string(kPitchBendText);
    return std::string(kControlChangePrefix) + std::to_string(controller.number);
}

std::optional<MidiController> ControllerFromText(std::string_view text) {
    if (text == kPitchBendText) return MidiController::PitchBend();
    if (!text.starts_with(kControlChangePrefix)) return std::nullopt;
    text.remove_prefix(kControlChangePrefix.size());
    int number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole rest of the text: "CC 74x" stops short of the end, "CC "
    // holds no digits and "CC 128" is out of range, so each gives empty.
    if (error != std::errc() || end != text.data() + text.size() || number < 0 || number > 127) return std::nullopt;
    return MidiController::ControlChange(number);
}

} // namespace tambrel
