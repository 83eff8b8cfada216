#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tambrel {

// The controls of the window, without a toolkit. They are the only store of the sound, and they
// keep the window's rules for handlers:
//  - a value set from code that differs from the current one runs the control's Change (slider,
//    text box) or Click (check box, option button) handler before the setter returns;
//  - setting the value a control already has runs nothing;
//  - a slider's Click comes only from a mouse press and release on it.
// A view (the Qt window) watches each control and mirrors it; mirroring never raises a handler.

using Handler = std::function<void()>;
using IndexHandler = std::function<void(int index)>;
// A mouse button pressed or released on a member of an array: 1 left, 2 right, 4 middle, and
// the higher bits for further buttons.
using MouseHandler = std::function<void(int index, int button)>;
constexpr int kLeftButton = 1;

// A view's watch on one control. The watch ends when the connection goes, so a view that holds
// its connections can go before or after the controls it watches.
class ViewConnection {
public:
    ViewConnection() = default;
    explicit ViewConnection(std::shared_ptr<const Handler> observer) : observer_(std::move(observer)) {}
    void disconnect() { observer_.reset(); }

private:
    std::shared_ptr<const Handler> observer_;
};

class Control {
public:
    explicit Control(std::string name) : name_(std::move(name)) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    // `observer` runs after every change of the control's state, so a view can follow it, for as
    // long as the returned connection lives. A control has one view at a time.
    [[nodiscard]] ViewConnection observe(Handler observer) {
        auto shared = std::make_shared<const Handler>(std::move(observer));
        view_ = shared;
        return ViewConnection(std::move(shared));
    }

protected:
    void notifyView() const {
        if (auto view = view_.lock()) (*view)();
    }

private:
    std::string name_;
    std::weak_ptr<const Handler> view_;
};

enum class Orientation { Horizontal, Vertical };

// How the user moved a slider: with the mouse (thumb or track), or with the keys or the wheel.
enum class SliderInput { Mouse, KeysOrWheel };

struct SliderRange {
    int min = 0;
    int max = 127;
    int smallChange = 1;
    int largeChange = 8;
    int tickFrequency = 8;
    Orientation orientation = Orientation::Horizontal;
};

class Slider final : public Control {
public:
    Slider(std::string name, SliderRange range, int value);

    int Value() const { return value_; }
    // From code: runs Change when the value differs, never Click. The value is kept inside
    // Min..Max, as a slider cannot show any other.
    void setValue(int value);

    // A user action that moved the thumb to `value`: Change when it changed; KeyChange too when
    // the keys or the wheel moved it.
    void userMove(int value, SliderInput input);
    // A mouse button pressed and released on the slider, after whatever change the press made.
    void userClick();

    const SliderRange& range() const { return range_; }

    Handler Change;
    Handler Click;
    Handler KeyChange;

private:
    bool assign(int value);

    SliderRange range_;
    int value_;
};

class CheckBox final : public Control {
public:
    CheckBox(std::string name, int value) : Control(std::move(name)), value_(value) {}

    // 0 clear, 1 checked; any other number is kept as it is and counts as clear.
    int Value() const { return value_; }
    void setValue(int value);
    // A click or the space bar: sets 1 when the state is not 1, and 0 when it is.
    void userToggle() { setValue(value_ == 1 ? 0 : 1); }

    Handler Click;

private:
    int value_;
};

class OptionGroup;

class OptionButton final : public Control {
public:
    OptionButton(std::string name, OptionGroup& group) : Control(std::move(name)), group_(group) {}

    bool Value() const { return value_; }
    // Selecting from code: clears the others of the group and runs Click; nothing for one that is
    // already selected.
    void select();
    // A click by the user always runs Click.
    void userClick();

    Handler Click;

private:
    friend class OptionGroup;
    void show(bool value);

    OptionGroup& group_;
    bool value_ = false;
};

// The option buttons that exclude one another.
class OptionGroup {
public:
    void add(OptionButton& button) { members_.push_back(&button); }
    void choose(OptionButton& chosen);

private:
    std::vector<OptionButton*> members_;
};

class TextBox final : public Control {
public:
    TextBox(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {}

    const std::string& Text() const { return text_; }
    // From code or from an edit by the user: Change runs when the text differs.
    void setText(std::string text);

    Handler Change;

private:
    std::string text_;
};

class Label final : public Control {
public:
    Label(std::string name, std::string caption) : Control(std::move(name)), caption_(std::move(caption)) {}

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string caption);

private:
    std::string caption_;
};

class CommandButton final : public Control {
public:
    using Control::Control;
    void userClick() const {
        if (Click) Click();
    }

    Handler Click;
};

// Many buttons under one name, told apart by their index; one handler per event serves all.
class ButtonArray {
public:
    explicit ButtonArray(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void userClick(int index) const {
        if (Click) Click(index);
    }
    void userMouseDown(int index, int button = kLeftButton) const {
        if (MouseDown) MouseDown(index, button);
    }
    void userMouseUp(int index, int button = kLeftButton) const {
        if (MouseUp) MouseUp(index, button);
    }

    IndexHandler Click;
    MouseHandler MouseDown;
    MouseHandler MouseUp;

private:
    std::string name_;
};

// The window's timer `Timer1`. While it is enabled its clock (the application's, or a test's)
// calls tick() every interval, following `enabled` as the timer's view; tests also call tick()
// directly.
class Timer final : public Control {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit Timer(int intervalMs) : Control("Timer1"), interval_(intervalMs) {}
    int interval() const { return interval_; }
    // `due` is when the tick fell due on its clock: a handler that keeps time goes by it rather
    // than by the moment it runs. A tick given without one is due when it runs.
    void tick(std::optional<TimePoint> due = std::nullopt) {
        due_ = due;
        if (OnTimer) OnTimer();
        due_.reset();
    }
    std::optional<TimePoint> tickDue() const { return due_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) {
        if (enabled == enabled_) return;
        enabled_ = enabled;
        if (!enabled_) quiet_ = 0;
        notifyView();
    }
    // A handler whose next `count` ticks would do nothing but be counted (a countdown to the tick
    // that acts) tells so: its clock then wakes the thread only for the tick that acts, and
    // delivers the counted ones just before it, each with its own due moment. Before the handler
    // reads or changes what they count, it has those that fell due meanwhile delivered through
    // countDueTicks(). A timer that is disabled has none.
    void setQuietTicks(int count) { quiet_ = std::max(count, 0); }
    int quietTicks() const { return quiet_; }
    void countDueTicks() {
        if (CountDueTicks) CountDueTicks();
    }
    // A tick handler that begins a hold (a step's note, sounding while the window goes on) tells
    // when it ends as planned: the ticks that fall due until then count as one tick due at that
    // moment, so neither the handler's pending events nor a mode changed meanwhile move the ticks
    // that follow.
    void holdUntil(TimePoint end) { holdEnd_ = end; }
    std::optional<TimePoint> takeHoldEnd() { return std::exchange(holdEnd_, std::nullopt); }

    Handler OnTimer;
    // The clock's: delivers the quiet ticks that fell due by now.
    Handler CountDueTicks;

private:
    int interval_;
    bool enabled_ = true;
    int quiet_ = 0;
    std::optional<TimePoint> holdEnd_;
    std::optional<TimePoint> due_;
};

} // namespace tambrel
