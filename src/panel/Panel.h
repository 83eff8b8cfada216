#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
    Slider& slider(std::string_view name) const { return Find(sliders_, name); }
    CheckBox& checkBox(std::string_view name) const { return Find(checkBoxes_, name); }
    OptionButton& option(std::string_view name) const { return Find(options_, name); }
    TextBox& textBox(std::string_view name) const { return Find(textBoxes_, name); }
    Label& label(std::string_view name) const { return Find(labels_, name); }
    CommandButton& button(std::string_view name) const { return Find(buttons_, name); }
    ButtonArray& buttonArray(std::string_view name) const { return Find(arrays_, name); }
    Timer& timer() { return timer_; }

    // The control behind a layout row, for views; null for groups, array members and the timer.
    Control* control(std::string_view name) const;

    template <typename T> using ByName = std::map<std::string, std::unique_ptr<T>, std::less<>>;

private:
    template <typename T> static T& Find(const ByName<T>& controls, std::string_view name) {
        auto it = controls.find(name);
        if (it == controls.end()) throw std::out_of_range("no such control: " + std::string(name));
        return *it->second;
    }

    ByName<Slider> sliders_;
    ByName<CheckBox> checkBoxes_;
    ByName<OptionButton> options_;
    ByName<TextBox> textBoxes_;
    ByName<Label> labels_;
    ByName<CommandButton> buttons_;
    ByName<ButtonArray> arrays_;
    std::map<std::string, Control*, std::less<>> controls_;
    std::map<std::string, std::unique_ptr<OptionGroup>> optionGroups_;
    Timer timer_{kTimerIntervalMs};
};

} // namespace tambrel
