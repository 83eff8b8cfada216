#include "panel/ControlNames.h"

#include <string_view>
#include <utility>
#include <vector>

#include "panel/Layout.h"

namespace tambrel {

namespace {

// "Oscillator #2" is read "Oscillator 2"; "Note Offset:" is read "Note Offset".
std::string Spoken(std::string caption) {
    std::string out;
    for (char c : caption)
        if (c != '#') out.push_back(c);
    while (!out.empty() && (out.back() == ':' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool Overlap(int a, int aLength, int b, int bLength) { return a < b + bLength && b < a + aLength; }

// The caption of the label that names a control without one: the label right under it (the
// envelope letters) or on its row to its left (the Note Offset).
std::string LabelFor(const LayoutRow& row) {
    const Rect& c = row.place;
    const LayoutRow* before = nullptr;
    for (const auto& other : Layout()) {
        if (other.kind != ControlKind::Label || other.parent != row.parent) continue;
        const Rect& l = other.place;
        if (l.top > c.top + c.height / 2 && Overlap(l.left, l.width, c.left, c.width)) return Spoken(other.caption);
        const bool onTheLeft = l.left + l.width <= c.left && Overlap(l.top, l.height, c.top, c.height);
        if (onTheLeft && (!before || l.left > before->place.left)) before = &other;
    }
    return before ? Spoken(before->caption) : std::string();
}

// Captions too short to be spoken as they stand.
constexpr std::pair<std::string_view, std::string_view> kSpokenCaptions[] = {
    {"cLP", "Low pass"},
    {"cHP", "High pass"},
    {"cBP", "Band pass"},
};

std::string OwnName(const LayoutRow& row) {
    for (const auto& [control, spoken] : kSpokenCaptions)
        if (row.name == control) return std::string(spoken);
    if (row.array == "kKey")
        return row.index == kRestKeyIndex ? "Rest key" : "Key " + std::to_string(row.index - kLowestKeyIndex + 1);
    if (row.kind == ControlKind::Slider || row.kind == ControlKind::TextBox) return LabelFor(row);
    return Spoken(row.caption);
}

std::vector<std::string> NameParts(const std::string& control) {
    const auto& row = LayoutOf(control);
    std::vector<std::string> parts;
    for (auto parent = row.parent; !parent.empty(); parent = LayoutOf(parent).parent)
        parts.insert(parts.begin(), Spoken(LayoutOf(parent).caption));
    if (auto own = OwnName(row); !own.empty()) parts.push_back(own);
    return parts;
}

} // namespace

std::string AccessibleNameOf(const std::string& control) {
    std::string name;
    for (const auto& part : NameParts(control))
        name += (name.empty() ? "" : ", ") + part;
    return name;
}

std::string ShortNameOf(const std::string& control) {
    const auto parts = NameParts(control);
    return parts.empty() ? control : parts.back();
}

} // namespace tambrel
