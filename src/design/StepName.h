#pragma once

#include <cstdint>
#include <string>

namespace tambrel {

// What a step is, for its name in the menu ("Undo Oscillator #2 Attack", "Undo Store 4").
enum class StepKind : std::uint8_t {
    Control, // a gesture on one control: `a` is its place in the recall order
    Randomize,
    Mutate,
    ImportPatch,
    Recall,  // of memory `a`
    Compare, // with memory `a`
    Store,   // into memory `a`
    ImportIntoMemory,
    NameMemory,
    SwapMemories, // `a` and `b`
    CopyMemory,   // `a` to `b`
    StartUp,      // undone, the panel is as the last run left it
    BackToSession,
};

struct StepName {
    StepKind kind = StepKind::Control;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};

// How a step is named in the menu.
std::string TextOf(const StepName& name);

// How an undo step that a control's gesture made is named: "Attack" in the "Global" group,
// "Oscillator #2 Attack", "Filter Cutoff", "Note Offset".
std::string StepLabelOf(const std::string& control);

// The name of the step of a gesture on `control`, one of the 48 of the patch.
StepName ControlStep(const std::string& control);

} // namespace tambrel
