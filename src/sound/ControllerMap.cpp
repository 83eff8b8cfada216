/*
 * Turns the state of the panel's sound controls into the MIDI messages that carry them, driven by
 * one constant table. A row gives the control's name, the event that sends it, the status and
 * controller number, and the rule for its value. MessageFor applies that rule to the panel as it
 * stands at the moment of the call; nothing is cached and the panel is only read. SentValueOf
 * takes the same path and reads the number back out of the message, so the two cannot disagree.
 */
#include "sound/ControllerMap.h"

#include <array>
#include <stdexcept>
#include <string>

#include "midi/Midi.h"

namespace tambrel {

namespace {

using enum ValueRule;
using enum SendEvent;
constexpr std::int16_t CC = kControlChange;

// Lookups by name stop at the first match, so a name must appear only once. Boxes of one group
// share a controller because each sends the mask of the whole group. The size is part of the type:
// a row too many does not compile, but a row too few leaves an empty one at the end.
constexpr std::array<ControllerRow, 46> kControllerMap{{
    {"sA", Change, CC, 10, Inverted, -1, Link::GlobalEnvelope},
    {"sD", Change, CC, 11, Inverted, -1, Link::GlobalEnvelope},
    {"sS", Change, CC, 12, Inverted, -1, Link::GlobalEnvelope},
    {"sR", Change, CC, 13, Inverted, -1, Link::GlobalEnvelope},
    {"sResonance", Change, CC, 14, Direct},
    {"sDetune2", Change, CC, 15, Direct},
    {"sDetune3", Change, CC, 16, Direct},
    {"sFA", Change, CC, 17, Inverted},
    {"sFD", Change, CC, 18, Inverted},
    // Click-only: recall and random patches reach the synth through the whole-patch transmission.
    {"sFS", Click, CC, 19, Inverted},
    {"sFR", Change, CC, 20, Inverted},
    {"sFDepth", Change, CC, 21, Direct},
    {"cReverse", Click, CC, 22, OnOff},
    {"sA1", Change, CC, 23, Inverted},
    {"sD1", Change, CC, 24, Inverted},
    {"sS1", Change, CC, 25, Inverted},
    {"sR1", Change, CC, 26, Inverted},
    {"sA2", Change, CC, 27, Inverted},
    {"sD2", Change, CC, 28, Inverted},
    {"sS2", Change, CC, 29, Inverted},
    {"sR2", Change, CC, 30, Inverted},
    {"sA3", Change, CC, 31, Inverted},
    {"sD3", Change, CC, 32, Inverted},
    {"sS3", Change, CC, 33, Inverted},
    {"sR3", Change, CC, 34, Inverted},
    {"cTri", Click, CC, 36, WaveformMask, kGlobalWaveform, Link::GlobalWaveform},
    {"cSaw", Click, CC, 36, WaveformMask, kGlobalWaveform, Link::GlobalWaveform},
    {"cSquare", Click, CC, 36, WaveformMask, kGlobalWaveform, Link::GlobalWaveform},
    {"cNoise", Click, CC, 36, WaveformMask, kGlobalWaveform, Link::GlobalWaveform},
    {"cTri1", Click, CC, 37, WaveformMask, 1},
    {"cSaw1", Click, CC, 37, WaveformMask, 1},
    {"cSquare1", Click, CC, 37, WaveformMask, 1},
    {"cNoise1", Click, CC, 37, WaveformMask, 1},
    {"cTri2", Click, CC, 38, WaveformMask, 2},
    {"cSaw2", Click, CC, 38, WaveformMask, 2},
    {"cSquare2", Click, CC, 38, WaveformMask, 2},
    {"cNoise2", Click, CC, 38, WaveformMask, 2},
    {"cTri3", Click, CC, 39, WaveformMask, 3},
    {"cSaw3", Click, CC, 39, WaveformMask, 3},
    {"cSquare3", Click, CC, 39, WaveformMask, 3},
    {"cNoise3", Click, CC, 39, WaveformMask, 3},
    {"cLP", Click, CC, 40, FilterTypeMask},
    {"cBP", Click, CC, 40, FilterTypeMask},
    {"cHP", Click, CC, 40, FilterTypeMask},
    // Click-only, like sFS.
    {"sVolume", Click, CC, 41, Direct},
    {"sCutoff", Change, kPitchBend, 0, Split14},
}};

int Bit(const Panel& panel, std::string_view box, int weight) { return IsSet(panel.checkBox(box)) ? weight : 0; }

} // namespace

// The span views a constant array that lives as long as the program, so callers may keep pointers
// to its rows.
std::span<const ControllerRow> ControllerMap() { return kControllerMap; }

std::optional<int> SentValueOf(const Panel& panel, std::string_view control) {
    for (const auto& row : kControllerMap) {
        if (row.control != control) continue;
        const auto message = MessageFor(panel, row);
        // The Pitch Bend carries its low half first: bytes 0 and 64 give 0 + 128 * 64 = 8192.
        return row.rule == Split14 ? message.byte1 + 128 * message.byte2 : message.byte2;
    }
    return std::nullopt;
}

// For names known to have a row; an unknown one throws here, where SentValueOf returns empty.
const ControllerRow& ControllerRowOf(std::string_view control) {
    for (const auto& row : kControllerMap)
        if (row.control == control) return row;
    throw std::out_of_range("no controller for " + std::string(control));
}

bool IsSet(const CheckBox& box) { return box.Value() == 1; }

// The weights are separate bits, so the sum is a mask: Triangle and Square checked give 1 + 4 = 5.
int WaveformMaskOf(const Panel& panel, const WaveformGroup& group) {
    return Bit(panel, group.tri, 1) + Bit(panel, group.saw, 2) + Bit(panel, group.square, 4) +
           Bit(panel, group.noise, 8);
}

int FilterTypeMaskOf(const Panel& panel) { return Bit(panel, "cLP", 1) + Bit(panel, "cBP", 2) + Bit(panel, "cHP", 4); }

// For the mask rules the row's own box is not singled out: a click on any box of a group sends the
// state of all its boxes. Slider values are not clamped here, so the slider's range must fit the
// data byte; an Inverted slider at 100 sends 27.
ShortMessage MessageFor(const Panel& panel, const ControllerRow& row) {
    const std::string name(row.control);
    switch (row.rule) {
    case Direct:
        return {row.status, row.controller, panel.slider(name).Value()};
    case Inverted:
        return {row.status, row.controller, 127 - panel.slider(name).Value()};
    case OnOff:
        return {row.status, row.controller, IsSet(panel.checkBox(name)) ? 127 : 0};
    case WaveformMask:
        // Only mask rows set a group. The default of -1 would turn into a huge index, and at()
        // would throw.
        return {row.status, row.controller, WaveformMaskOf(panel, kWaveformGroups.at(row.waveformGroup))};
    case FilterTypeMask:
        return {row.status, row.controller, FilterTypeMaskOf(panel)};
    case Split14: {
        const int value = panel.slider(name).Value();
        // 8191 splits into 127 and 63, 8192 into 0 and 64. The high byte stays within 7 bits for
        // values up to 16383.
        return {row.status, value & 127, value / 128};
    }
    }
    throw std::logic_error("unknown value rule");
}

} // namespace tambrel
