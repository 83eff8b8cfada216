#include "design/Mutation.h"

#include <string>

#include "memory/StoreRecall.h"
#include "sound/ControllerMap.h"

namespace tambrel {

namespace {

// A panel of its own, with no handler bound, holding `patch`: what is set on it sends nothing and
// links nothing, and its sliders keep their values inside their ranges.
struct Scratch {
    explicit Scratch(const PatchSnapshot& patch) { SetPanelFrom(panel, patch); }
    Panel panel;
};

bool IsWaveformOrFilterType(std::string_view box) {
    const ValueRule rule = ControllerRowOf(box).rule;
    return rule == ValueRule::WaveformMask || rule == ValueRule::FilterTypeMask;
}

} // namespace

PatchSnapshot MutatedPatch(const PatchSnapshot& current, double amount, RandomSource& random, const Locks& locks) {
    Scratch scratch(current);
    for (const auto& step : kRandomPatchOrder) {
        const std::string name(step.control);
        if (step.draw == Draw::Clear) continue;
        const bool box = step.draw == Draw::Box;
        if (box && !IsWaveformOrFilterType(name)) continue;
        const double r = random.Rnd();
        if (locks.holds(name)) continue;
        if (box) {
            if (r < amount / 2) scratch.panel.checkBox(name).userToggle();
            continue;
        }
        auto& slider = scratch.panel.slider(name);
        // Towards zero, so the move never exceeds the amount times the range.
        const int move = static_cast<int>((2 * r - 1) * amount * (slider.range().max - slider.range().min));
        slider.setValue(slider.Value() + move);
    }
    return SnapshotOf(scratch.panel);
}

PatchSnapshot RandomPatchKeeping(const PatchSnapshot& current, RandomSource& random, const Locks& locks) {
    Scratch scratch(current);
    RandomPatch(scratch.panel, random);
    const PatchSnapshot drawn = SnapshotOf(scratch.panel);
    PatchSnapshot result = current;
    for (const auto& step : kRandomPatchOrder) {
        const std::string name(step.control);
        if (!locks.holds(name)) result[PatchFieldOf(name)] = drawn[PatchFieldOf(name)];
    }
    return result;
}

} // namespace tambrel
