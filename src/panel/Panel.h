#pragma once

#include <map>
#include <memory>
#include <string>

#include "panel/Controls.h"
#include "panel/Layout.h"

namespace tambrel {

// The window `main` without a toolkit: every control of the layout, in its initial state. The
// subsystems bind their handlers to the controls they own; a view mirrors the controls.
class Panel {
public:
    Panel();
    // The controls' handlers and views hold on to them: a panel neither copies nor moves.
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Look-ups by control name; an unknown name is a programming error (std::out_of_range).
    Slider& slider(const std::string& name) const { return *sliders_.at(name); }
    CheckBox& checkBox(const std::string& name) const { return *checkBoxes_.at(name); }
    OptionButton& option(const std::string& name) const { return *options_.at(name); }
    TextBox& textBox(const std::string& name) const { return *textBoxes_.at(name); }
    Label& label(const std::string& name) const { return *labels_.at(name); }
    CommandButton& button(const std::string& name) const { return *buttons_.at(name); }
    ButtonArray& buttonArray(const std::string& name) const { return *arrays_.at(name); }
    Timer& timer() { return timer_; }

    // The control behind a layout row, for views; null for groups, array members and the timer.
    Control* control(const std::string& name) const;

private:
    std::map<std::string, std::unique_ptr<Slider>> sliders_;
    std::map<std::string, std::unique_ptr<CheckBox>> checkBoxes_;
    std::map<std::string, std::unique_ptr<OptionButton>> options_;
    std::map<std::string, std::unique_ptr<TextBox>> textBoxes_;
    std::map<std::string, std::unique_ptr<Label>> labels_;
    std::map<std::string, std::unique_ptr<CommandButton>> buttons_;
    std::map<std::string, std::unique_ptr<ButtonArray>> arrays_;
    std::map<std::string, Control*> controls_;
    std::map<std::string, std::unique_ptr<OptionGroup>> optionGroups_;
    Timer timer_{kTimerIntervalMs};
};

} // namespace tambrel
