#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tambrel {

// A controller of a MIDI input that can move a control of the panel: a Control Change by its
// number, or the Pitch Bend (whose 14 bits make one value).
struct MidiController {
    enum class Kind { ControlChange, PitchBend };
    Kind kind = Kind::ControlChange;
    int number = 0; // a Control Change's controller number, 0 to 127; 0 for the Pitch Bend

    static MidiController ControlChange(int number) { return {Kind::ControlChange, number}; }
    static MidiController PitchBend() { return {Kind::PitchBend, 0}; }
    friend bool operator==(const MidiController&, const MidiController&) = default;
    friend auto operator<=>(const MidiController&, const MidiController&) = default;
};

// Controllers 0 to 31 are the coarse halves of 14-bit pairs whose fine halves are 32 to 63.
inline constexpr int kPairedControllers = 32;
inline constexpr int kFineHalfOffset = 32;
// Control Changes 120 to 127 are the channel mode messages (All Notes Off and the like).
inline constexpr int kFirstChannelModeController = 120;

// "CC 74", "Pitch Bend": how the user sees a controller, and how the settings keep it.
std::string ControllerText(const MidiController& controller);
// The controller that a text of ControllerText names; empty for any other text.
std::optional<MidiController> ControllerFromText(std::string_view text);

// One value of a controller as it came in: 0 to `top`, where `top` is 127 for a 7-bit Control
// Change and 16383 for the Pitch Bend or a 14-bit pair.
struct ControllerValue {
    MidiController controller;
    int value = 0;
    int top = 127;
    friend bool operator==(const ControllerValue&, const ControllerValue&) = default;
};

inline constexpr int kTop7 = 127;
inline constexpr int kTop14 = 16383;

} // namespace tambrel
