#pragma once

#include <string>
#include <vector>

#include "panel/Controls.h"

namespace tambrel {

// Places and sizes are in twips; at 15 twips per pixel the client area is 745 x 446 pixels.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kClientWidthTwips = 11175;
inline constexpr int kClientHeightTwips = 6690;
inline constexpr const char* kWindowCaption = "Tambrel controller";

enum class ControlKind { Group, Label, Slider, CheckBox, OptionButton, CommandButton, ArrayButton, TextBox, Timer };

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// One control of the window. `place` is relative to `parent` (a group), or to the client area
// when `parent` is empty.
struct LayoutRow {
    std::string name; // "sA", "Frame20", "kMemLoad(9)", "kKey(1000)"
    ControlKind kind;
    std::string caption; // groups, labels, buttons, check boxes; the text of a text box
    std::string parent;
    Rect place;
    SliderRange range;   // sliders only
    int initial = 0;     // slider value, check-box state, 1 for the selected option button
    std::string array;   // for array members: the array's name ("kKey") ...
    int index = 0;       // ... and the member's index
    bool raised = false; // stacks above the siblings it overlaps (the black keys)
};

// Every control of the window, parents before their children, in creation order.
const std::vector<LayoutRow>& Layout();

// The entry of one control; throws std::out_of_range for an unknown name.
const LayoutRow& LayoutOf(const std::string& name);

// The place of a control in the client area, summing up its groups.
Rect PlaceInWindow(const std::string& name);

// The timer's period in milliseconds.
inline constexpr int kTimerIntervalMs = 20;

// Keyboard geometry: key offset o (0 = lowest key) of the piano keys kKey(1000 + o).
inline constexpr int kLowestKeyIndex = 1000;
inline constexpr int kKeyCount = 73;
inline constexpr int kRestKeyIndex = 0;
bool IsBlackKey(int keyOffset);

} // namespace tambrel
