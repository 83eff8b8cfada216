#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "midi/MidiPort.h"
#include "panel/Panel.h"

namespace tambrel {

// How a control's state becomes the data value of its message.
enum class ValueRule {
    Direct,         // the slider's value
    Inverted,       // 127 minus the slider's value: the twenty vertical envelope sliders
    OnOff,          // 127 when the box is checked, else 0
    WaveformMask,   // Triangle 1, Saw 2, Square 4, Noise 8 of one waveform group
    FilterTypeMask, // L 1, B 2, H 4
    Split14,        // Pitch Bend: low 7 bits, high 7 bits of a 14-bit value
};

// Which event of the control sends its message.
enum class SendEvent { Change, Click };

// The "Global" controls that copy their setting into the three oscillators before they send.
enum class Link { None, GlobalEnvelope, GlobalWaveform };

// The four boxes of one waveform group, in the order of their weights 1, 2, 4, 8.
struct WaveformGroup {
    std::string_view tri, saw, square, noise;
};
inline constexpr std::array<WaveformGroup, 4> kWaveformGroups{{
    {"cTri", "cSaw", "cSquare", "cNoise"},
    {"cTri1", "cSaw1", "cSquare1", "cNoise1"},
    {"cTri2", "cSaw2", "cSquare2", "cNoise2"},
    {"cTri3", "cSaw3", "cSquare3", "cNoise3"},
}};
inline constexpr int kGlobalWaveform = 0; // "Global" in kWaveformGroups; 1 to 3 are the oscillators

// A "Global" envelope slider and the matching sliders of oscillators 1, 2 and 3 that it sets.
struct EnvelopeLink {
    std::string_view global;
    std::array<std::string_view, 3> oscillators;
};
inline constexpr std::array<EnvelopeLink, 4> kEnvelopeLinks{{
    {"sA", {"sA1", "sA2", "sA3"}},
    {"sD", {"sD1", "sD2", "sD3"}},
    {"sS", {"sS1", "sS2", "sS3"}},
    {"sR", {"sR1", "sR2", "sR3"}},
}};

struct ControllerRow {
    std::string_view control;
    SendEvent event;
    std::int16_t status;
    std::int16_t controller; // Byte1 of a Control Change; unused for the Pitch Bend
    ValueRule rule;
    int waveformGroup = -1; // waveform masks: the index into kWaveformGroups
    Link link = Link::None;
};

// One row per sound control; controller 35 is never used.
std::span<const ControllerRow> ControllerMap();
const ControllerRow& ControllerRowOf(std::string_view control);

// A check box counts as set only when its state is exactly 1.
bool IsSet(const CheckBox& box);
int WaveformMaskOf(const Panel& panel, const WaveformGroup& group);
int FilterTypeMaskOf(const Panel& panel);

// The message that `row` sends for the controls as they stand now.
ShortMessage MessageFor(const Panel& panel, const ControllerRow& row);

// The number that a control's own message carries as things stand: its data value, or the whole
// 14-bit value of the Pitch Bend; empty for a control that sends no sound parameter.
std::optional<int> SentValueOf(const Panel& panel, std::string_view control);

} // namespace tambrel
