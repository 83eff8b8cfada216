/*
 * Checks when the panel's controls run their handlers and when they stay quiet. The tests put
 * counters or lists into Change, Click and KeyChange, act on a control as code would (setValue,
 * select, setText) or as the user would (userMove, userClick, userToggle), and compare what was
 * counted. Setting what is already there runs nothing. Views added with observe() are told of
 * changes too, for as long as their ViewConnection lives.
 */
#include <gtest/gtest.h>

#include "panel/Controls.h"

namespace tambrel {
namespace {

struct Counts {
    int change = 0, click = 0, keys = 0;
};

// A slider that counts its handlers.
struct CountedSlider {
    // The handlers hold this object's address, so it has to stay where it was built: a copy or a
    // move would go on counting in the old one.
    explicit CountedSlider(SliderRange range = {}) : slider("s", range, 0) {
        slider.Change = [this] { ++counts.change; };
        slider.Click = [this] { ++counts.click; };
        slider.KeyChange = [this] { ++counts.keys; };
    }
    // Declared before the slider, so it is built first and outlives the handlers that write to it.
    Counts counts;
    Slider slider;
};

// The handler reads Value() itself, which shows that the new value is in place before Change runs.
// Checking right after setValue shows that the call does not wait for an event loop.
TEST(Slider, ValueFromCodeRunsChangeOnlyWhenItDiffersAndBeforeTheSetterReturns) {
    Counts counts;
    Slider s("sA1", {}, 0);
    int seen = -1;
    s.Change = [&] {
        ++counts.change;
        seen = s.Value();
    };
    s.Click = [&] { ++counts.click; };
    s.setValue(90);
    EXPECT_EQ(counts.change, 1);
    EXPECT_EQ(seen, 90);
    s.setValue(90);
    EXPECT_EQ(counts.change, 1);
    EXPECT_EQ(counts.click, 0); // a value from code never clicks
}

// 20000 is cut to 16383 and -5 to 0. Both cut values differ from the one before, so Change runs
// twice.
TEST(Slider, KeepsItsValueInsideItsRange) {
    CountedSlider counted({0, 16383, 1, 64, 1024, Orientation::Horizontal});
    auto& s = counted.slider;
    auto& counts = counted.counts;
    s.setValue(20000);
    EXPECT_EQ(s.Value(), 16383);
    s.setValue(-5);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(counts.change, 2);
}

TEST(Slider, UserActionsRaiseChangeClickAndKeyChange) {
    CountedSlider counted;
    auto& s = counted.slider;
    auto& counts = counted.counts;
    s.userMove(8, SliderInput::Mouse); // a press on the track ...
    s.userClick();                     // ... and its release
    EXPECT_EQ(counts.change, 1);
    EXPECT_EQ(counts.click, 1);
    EXPECT_EQ(counts.keys, 0);

    // One move by the keys runs both Change and KeyChange.
    s.userMove(9, SliderInput::KeysOrWheel);
    EXPECT_EQ(counts.change, 2);
    EXPECT_EQ(counts.keys, 1);
    EXPECT_EQ(counts.click, 1); // keys never click

    s.userMove(9, SliderInput::KeysOrWheel); // at the end of the track: no change, nothing runs
    s.userClick();                           // a click that leaves the value still clicks
    EXPECT_EQ(counts.change, 2);
    EXPECT_EQ(counts.keys, 1);
    EXPECT_EQ(counts.click, 2);
}

// Unlike a slider's, this Click also runs for values set from code. Five actions give four clicks,
// because the second setValue(1) changes nothing.
TEST(CheckBox, ClickRunsOnEveryChangeFromCodeAndTheUserTogglesToOneOrZero) {
    CheckBox box("cTri1", 0);
    std::vector<int> clicks;
    box.Click = [&] { clicks.push_back(box.Value()); };
    box.setValue(1);
    box.setValue(1);
    box.setValue(2);  // kept as it is
    box.userToggle(); // not 1: becomes 1
    box.userToggle(); // 1: becomes 0
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, 1, 0}));
}

TEST(OptionGroup, SelectingOneClearsTheOthers) {
    OptionGroup group;
    OptionButton learn("oLearn", group), idle("oIdle", group), run("oRun", group);
    for (auto* b : {&learn, &idle, &run})
        group.add(*b);
    // Chosen before the handlers are set, so the starting selection is not counted.
    group.choose(idle);
    int runClicks = 0, idleClicks = 0;
    run.Click = [&] { ++runClicks; };
    idle.Click = [&] { ++idleClicks; };

    run.userClick();
    EXPECT_TRUE(run.Value());
    EXPECT_FALSE(idle.Value());
    EXPECT_FALSE(learn.Value());
    EXPECT_EQ(runClicks, 1);

    run.select(); // already selected: nothing
    EXPECT_EQ(runClicks, 1);
    // Selecting from code runs Click as well, provided the selection changes.
    idle.select();
    EXPECT_TRUE(idle.Value());
    EXPECT_FALSE(run.Value());
    EXPECT_EQ(idleClicks, 1);
}

TEST(TextBoxAndLabel, TextRunsChangeAndCaptionRunsNothing) {
    TextBox text("tNoteOffset", "48");
    int changes = 0;
    text.Change = [&] { ++changes; };
    text.setText("4");
    text.setText("48");
    text.setText("48");
    EXPECT_EQ(changes, 2);

    Label step("lStep", "1");
    int views = 0;
    // The connection must be kept in a variable: dropping it would end the watch at once.
    auto view = step.observe([&] { ++views; });
    step.setCaption("2");
    EXPECT_EQ(step.Caption(), "2");
    EXPECT_EQ(views, 1);
}

// A view that has gone is never called again, and a connection outliving its control is harmless.
TEST(ViewConnection, EndsTheWatchWhenItGoesInEitherOrder) {
    Slider slider("sA", {}, 0);
    int views = 0;
    {
        // The inner block ends this connection while the slider lives on, so the 6 set afterwards
        // reaches no view.
        auto view = slider.observe([&] { ++views; });
        slider.setValue(5);
    }
    slider.setValue(6);
    EXPECT_EQ(views, 1);

    // Locals go in reverse order, so a plain box would outlive the connection declared after it.
    // The pointer lets the box go first.
    auto control = std::make_unique<CheckBox>("cTri", 0);
    ViewConnection outliving = control->observe([&] { ++views; });
    control.reset();
    outliving.disconnect();
    EXPECT_EQ(views, 1);
}

} // namespace
} // namespace tambrel
