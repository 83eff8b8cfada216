#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "panel/Panel.h"

namespace tambrel {

// Uniform real numbers r with 0 <= r < 1, one per draw.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double Rnd() = 0;
};

// Never seeded anew: the same numbers after every start, on every compiler, standard library and
// platform (the Mersenne Twister's output is fixed by the C++ standard, and the conversion to
// [0, 1) is exact), so a random patch found on one machine comes up the same on another.
class FixedSeedRandom final : public RandomSource {
public:
    double Rnd() override { return static_cast<double>(generator_()) / 4294967296.0; }

private:
    std::mt19937 generator_; // the standard's default seed
};

enum class Draw {
    Slider, // integer part of r x 128, so 0 to 127
    Cutoff, // integer part of r x 16383: the slider's top value never comes up
    Box,    // integer part of r x 2
    Clear,  // 0, without a draw
};

struct RandomStep {
    std::string_view control;
    Draw draw;
};

// The controls of a random patch, in the order they are set: the global envelope before the
// oscillators' sliders and the global waveform before the oscillators' boxes, so the values drawn
// for the oscillators are the ones left on the panel.
inline constexpr std::array<RandomStep, 45> kRandomPatchOrder{{
    {"sA", Draw::Slider},       {"sD", Draw::Slider},       {"sS", Draw::Slider},      {"sR", Draw::Slider},
    {"sA1", Draw::Slider},      {"sD1", Draw::Slider},      {"sS1", Draw::Slider},     {"sR1", Draw::Slider},
    {"sA2", Draw::Slider},      {"sD2", Draw::Slider},      {"sS2", Draw::Slider},     {"sR2", Draw::Slider},
    {"sA3", Draw::Slider},      {"sD3", Draw::Slider},      {"sS3", Draw::Slider},     {"sR3", Draw::Slider},
    {"sDetune2", Draw::Slider}, {"sDetune3", Draw::Slider}, {"sFA", Draw::Slider},     {"sFD", Draw::Slider},
    {"sFS", Draw::Slider},      {"sFR", Draw::Slider},      {"sFDepth", Draw::Slider}, {"sResonance", Draw::Slider},
    {"sCutoff", Draw::Cutoff},  {"cReverse", Draw::Box},    {"cLP", Draw::Box},        {"cHP", Draw::Box},
    {"cBP", Draw::Box},         {"cTri", Draw::Box},        {"cSaw", Draw::Box},       {"cSquare", Draw::Box},
    {"cNoise", Draw::Clear},    {"cTri1", Draw::Box},       {"cSaw1", Draw::Box},      {"cSquare1", Draw::Box},
    {"cNoise1", Draw::Clear},   {"cTri2", Draw::Box},       {"cSaw2", Draw::Box},      {"cSquare2", Draw::Box},
    {"cNoise2", Draw::Clear},   {"cTri3", Draw::Box},       {"cSaw3", Draw::Box},      {"cSquare3", Draw::Box},
    {"cNoise3", Draw::Clear},
}};

// Sets a random sound on the panel: 41 draws, each taken just before its control is set, whose
// handler sends at once when the value changes. The output volume, the keyboard's and the
// sequencer's controls and the memories stay as they are.
void RandomPatch(Panel& panel, RandomSource& random);

} // namespace tambrel
