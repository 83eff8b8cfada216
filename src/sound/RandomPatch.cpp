/*
 * Walks a fixed list of panel controls and gives each a random value within its range, or 0 where
 * the list asks for that.
 */
#include "sound/RandomPatch.h"

#include <cmath>
#include <string>

namespace tambrel {

namespace {
// With r = 0.5 a slider gets 64, the cutoff 8191 (from 8191.5) and a box 1.
int Scaled(RandomSource& random, int scale) { return static_cast<int>(std::floor(random.Rnd() * scale)); }
} // namespace

void RandomPatch(Panel& panel, RandomSource& random) {
    for (const auto& step : kRandomPatchOrder) {
        const std::string name(step.control);
        switch (step.draw) {
        case Draw::Slider:
            panel.slider(name).setValue(Scaled(random, 128));
            break;
        case Draw::Cutoff:
            panel.slider(name).setValue(Scaled(random, 16383));
            break;
        case Draw::Box:
            panel.checkBox(name).setValue(Scaled(random, 2));
            break;
        case Draw::Clear:
            panel.checkBox(name).setValue(0);
            break;
        }
    }
}

} // namespace tambrel
