/*
 * Turns a step of the undo history into its menu text. A step holds a kind and two small numbers
 * rather than words: ControlStep packs a control as its place in the recall order, and TextOf
 * looks the control up there again and has StepLabelOf build the label from the panel's layout.
 */
#include "design/StepName.h"

#include <algorithm>
#include <array>
#include <utility>

#include "design/Locks.h"
#include "memory/StoreRecall.h"
#include "panel/ControlNames.h"
#include "panel/Layout.h"

namespace tambrel {

std::string StepLabelOf(const std::string& control) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kStages{
        {{"A", "Attack"}, {"D", "Decay"}, {"S", "Sustain"}, {"R", "Release"}}};
    std::string name = ShortNameOf(control);
    // Whole names are compared, so "A" becomes "Attack" while a longer name that starts with A
    // stays as it is.
    for (const auto& [letter, stage] : kStages)
        if (name == letter) name = stage;
    const std::string& group = LayoutOf(OutermostGroupOf(control)).caption;
    return group == "Global" ? name : group + " " + name;
}

StepName ControlStep(const std::string& control) {
    // A control missing from the order would get the order's size as its place, which at() in
    // TextOf answers with an exception.
    const auto at = std::ranges::find(kRecallOrder, control) - kRecallOrder.begin();
    return {StepKind::Control, static_cast<std::uint8_t>(at)};
}

std::string TextOf(const StepName& name) {
    const std::string a = std::to_string(name.a);
    const std::string b = std::to_string(name.b);
    switch (name.kind) {
    case StepKind::Control:
        return StepLabelOf(std::string(kRecallOrder.at(name.a)));
    case StepKind::Randomize:
        return "Randomize";
    case StepKind::Mutate:
        return "Mutate";
    case StepKind::ImportPatch:
        return "Import patch";
    case StepKind::Recall:
        return "Recall memory " + a;
    case StepKind::Compare:
        return "Compare with memory " + a;
    case StepKind::Store:
        return "Store " + a;
    case StepKind::ImportIntoMemory:
        return "Import patch into memory " + a;
    case StepKind::NameMemory:
        return "Name memory " + a;
    case StepKind::SwapMemories:
        return "Swap memories " + a + " and " + b;
    case StepKind::CopyMemory:
        return "Copy memory " + a + " to " + b;
    case StepKind::StartUp:
        return "start-up: back to the last session";
    case StepKind::BackToSession:
        return "Back to the last session";
    }
    // Reached for a value outside the enumeration; the switch has no default, so a compiler can
    // warn when a new kind lacks its text.
    return {};
}

} // namespace tambrel
