/*
 * Applies state changes to the controls and decides which handlers follow. A setter that finds a
 * real difference stores it, tells the view, and only then runs the handler, so both read the new
 * state. Option buttons change through their group, which updates the members before Click runs.
 */
#include "panel/Controls.h"

#include <algorithm>

namespace tambrel {

namespace {
void Run(const Handler& handler) {
    if (handler) handler();
}
} // namespace

Slider::Slider(std::string name, SliderRange range, int value)
    : Control(std::move(name)), range_(range), value_(std::clamp(value, range.min, range.max)) {}

bool Slider::assign(int value) {
    value = std::clamp(value, range_.min, range_.max);
    // Compared after clamping: at 127 in a range of 0 to 127, a request for 200 becomes 127 and
    // counts as no change.
    if (value == value_) return false;
    value_ = value;
    notifyView();
    return true;
}

void Slider::setValue(int value) {
    if (assign(value)) Run(Change);
}

void Slider::userMove(int value, SliderInput input) {
    if (!assign(value)) return;
    Run(Change);
    if (input == SliderInput::KeysOrWheel) Run(KeyChange);
}

void Slider::userClick() { Run(Click); }

void CheckBox::setValue(int value) {
    if (value == value_) return;
    value_ = value;
    notifyView();
    Run(Click);
}

void OptionButton::show(bool value) {
    if (value == value_) return;
    value_ = value;
    notifyView();
}

void OptionButton::select() {
    if (value_) return;
    group_.choose(*this);
    Run(Click);
}

void OptionButton::userClick() {
    // Unlike select(), a click on the selected button still runs Click, though show() then changes
    // no member.
    group_.choose(*this);
    Run(Click);
}

void OptionGroup::choose(OptionButton& chosen) {
    for (auto* member : members_)
        member->show(member == &chosen);
}

void TextBox::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    notifyView();
    Run(Change);
}

void Label::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    notifyView();
}

} // namespace tambrel
