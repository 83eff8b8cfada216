#pragma once

#include <cstdint>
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

struct ControllerRow {
    std::string_view control;
    SendEvent event;
    std::int16_t status;
    std::int16_t controller; // Byte1 of a Control Change; unused for the Pitch Bend
    ValueRule rule;
    std::string_view group; // waveform masks: the oscillator's digit, empty for "Global"
    Link link = Link::None;
};

// One row per sound control; controller 35 is never used.
std::span<const ControllerRow> ControllerMap();
const ControllerRow& ControllerRowOf(std::string_view control);

// A check box counts as set only when its state is exactly 1.
bool IsSet(const CheckBox& box);
int WaveformMaskOf(const Panel& panel, std::string_view group);
int FilterTypeMaskOf(const Panel& panel);

// The message that `row` sends for the controls as they stand now.
ShortMessage MessageFor(const Panel& panel, const ControllerRow& row);

} // namespace tambrel
