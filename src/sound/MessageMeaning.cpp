/*
 * Describes packed MIDI messages as text, with parameter names taken from the captions of the
 * window. On first use, the controller map is grouped by status and controller number, and each
 * group gets a name built from the layout's nested captions. MessageMeaning unpacks a message,
 * writes its numbers and appends that name if there is one. The names are built once and kept, so
 * later changes to captions would not show.
 */
#include "sound/MessageMeaning.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "midi/Midi.h"
#include "midi/Panic.h"
#include "panel/Layout.h"
#include "sound/ControllerMap.h"

namespace tambrel {

namespace {

// The captions of a group and the groups around it, outermost first. A caption that repeats the
// one around it ("Filter", "Filter Envelope") stands for both.
std::vector<std::string> GroupCaptions(std::string group) {
    std::vector<std::string> captions;
    // Climbs from the innermost group outwards until a group has no parent, hence the reversal
    // below.
    for (; !group.empty(); group = LayoutOf(group).parent)
        captions.push_back(LayoutOf(group).caption);
    std::reverse(captions.begin(), captions.end());
    std::vector<std::string> out;
    for (auto& caption : captions) {
        // The added space demands a whole word: "Filter Envelope" replaces "Filter", but "Filters"
        // would not.
        if (!out.empty() && caption.starts_with(out.back() + " ")) out.pop_back();
        out.push_back(std::move(caption));
    }
    return out;
}

// The caption that names a control within its group: a check box's own, or for an envelope
// slider the letter of the label underneath it.
std::string OwnCaption(const LayoutRow& control) {
    if (control.kind != ControlKind::Slider) return control.caption;
    for (const auto& row : Layout()) {
        if (row.kind != ControlKind::Label || row.parent != control.parent) continue;
        // The label belongs to the slider if its centre falls within the slider's width: a slider
        // at left 100, width 20 takes centres 100 to 119. Leaving out the right edge keeps a
        // centre between two adjoining sliders from matching both. The first match in layout order
        // wins.
        const int centre = row.place.left + row.place.width / 2;
        if (centre >= control.place.left && centre < control.place.left + control.place.width &&
            row.place.top > control.place.top)
            return row.caption;
    }
    return {};
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

using Key = std::pair<int, int>;

// The Pitch Bend has no controller number, so whatever is passed is replaced by 0 and finds the
// same entry.
Key KeyOf(int status, int controller) { return {status, status == kPitchBend ? 0 : controller}; }

// The language makes initialisation of a local static safe across threads. The row pointers
// gathered meanwhile stay valid because the map is constant.
const std::map<Key, std::string>& ParameterNames() {
    static const auto names = [] {
        std::map<Key, std::vector<const ControllerRow*>> rows;
        for (const auto& row : ControllerMap())
            rows[KeyOf(row.status, row.controller)].push_back(&row);
        std::map<Key, std::string> out;
        for (const auto& [key, group] : rows) {
            const auto& first = LayoutOf(std::string(group.front()->control));
            auto parts = GroupCaptions(first.parent);
            // A controller shared by a group of boxes (a waveform, the filter type) is named by the group.
            if (group.size() == 1) parts.push_back(OwnCaption(first));
            out[key] = Joined(parts);
        }
        // Not a panel control, so it has no row and is named by hand.
        out[{kControlChange, kAllNotesOff}] = "All Notes Off";
        return out;
    }();
    return names;
}

std::string WithName(std::string text, int status, int controller) {
    const std::string name = ParameterName(status, controller);
    return name.empty() ? text : text + ", " + name;
}

} // namespace

// The status is compared whole, channel included, so a Control Change on another channel than the
// map's finds no name.
std::string ParameterName(int status, int controller) {
    const auto& names = ParameterNames();
    auto it = names.find(KeyOf(status, controller));
    return it == names.end() ? std::string() : it->second;
}

std::string MessageBytes(std::uint32_t message) {
    const ShortMessage m = Unpack(message);
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", m.status, m.byte1, m.byte2);
    return text;
}

std::string MessageMeaning(std::uint32_t message) {
    const ShortMessage m = Unpack(message);
    const int channel = (m.status & 0x0F) + 1;
    const std::string onChannel = channel == 1 ? "" : " (channel " + std::to_string(channel) + ")";
    switch (m.status & 0xF0) {
    case kControlChange:
        return WithName("CC " + std::to_string(m.byte1) + " = " + std::to_string(m.byte2) + onChannel, m.status,
                        m.byte1);
    case kPitchBend:
        return WithName("Pitch Bend " + std::to_string(m.byte1 + 128 * m.byte2) + onChannel, m.status, 0);
    case kNoteOn:
        return "Note On " + std::to_string(m.byte1) + onChannel;
    case kNoteOff:
        return "Note Off " + std::to_string(m.byte1) + onChannel;
    default:
        // The first two hex digits are the status byte, so 0xF8 reads "Status F8".
        return "Status " + MessageBytes(message).substr(0, 2);
    }
}

} // namespace tambrel
