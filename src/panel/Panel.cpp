/*
 * Builds the panel's controls from the layout rows, each owned by the map of its kind. A second
 * map, controls_, holds plain pointers to the same objects by name, so that control() finds one
 * whatever its kind. Option buttons with the same parent share one group and the members of an
 * array one ButtonArray, while group and timer rows create nothing.
 */
#include "panel/Panel.h"

namespace tambrel {

namespace {
template <typename T, typename... Args>
T& Make(Panel::ByName<T>& into, std::map<std::string, Control*, std::less<>>& all, const std::string& name,
        Args&&... args) {
    auto& slot = into[name];
    slot = std::make_unique<T>(name, std::forward<Args>(args)...);
    // Written after the slot is filled, so a name repeated within a kind leaves no pointer here to
    // the control it replaced.
    all[name] = slot.get();
    return *slot;
}
} // namespace

Panel::Panel() {
    for (const auto& entry : Layout()) {
        switch (entry.kind) {
        case ControlKind::Slider:
            Make(sliders_, controls_, entry.name, entry.range, entry.initial);
            break;
        case ControlKind::CheckBox:
            Make(checkBoxes_, controls_, entry.name, entry.initial);
            break;
        case ControlKind::OptionButton: {
            // The option buttons of one group exclude one another.
            auto& group = optionGroups_[entry.parent];
            // Made at the parent's first option button, before that button is built with a
            // reference to it.
            if (!group) group = std::make_unique<OptionGroup>();
            auto& button = Make(options_, controls_, entry.name, *group);
            group->add(button);
            if (entry.initial) group->choose(button);
            break;
        }
        case ControlKind::TextBox:
            Make(textBoxes_, controls_, entry.name, entry.caption);
            break;
        case ControlKind::Label:
            Make(labels_, controls_, entry.name, entry.caption);
            break;
        case ControlKind::CommandButton:
            Make(buttons_, controls_, entry.name);
            break;
        case ControlKind::ArrayButton:
            // Only the first member makes the array; another would replace it. Arrays stay out of
            // controls_.
            if (!arrays_.count(entry.array)) arrays_[entry.array] = std::make_unique<ButtonArray>(entry.array);
            break;
        case ControlKind::Group:
        case ControlKind::Timer:
            break;
        }
    }
}

Control* Panel::control(std::string_view name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

} // namespace tambrel
