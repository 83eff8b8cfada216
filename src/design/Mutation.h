#pragma once

#include <random>

#include "design/Locks.h"
#include "design/PatchSnapshot.h"
#include "sound/RandomPatch.h"

namespace tambrel {

// Random numbers that differ from one start to the next, for mutations: the fixed sequence of
// "Randomize" stays its own.
class FreshRandom final : public RandomSource {
public:
    FreshRandom() : generator_(std::random_device{}()) {}
    double Rnd() override { return static_cast<double>(generator_()) / 4294967296.0; }

private:
    std::mt19937 generator_;
};

inline constexpr double kMutationAmounts[] = {0.10, 0.25, 0.50};
inline constexpr double kDefaultMutationAmount = 0.25;

// The patch a little changed from `current`: each slider that "Randomize" sets moves by at most
// `amount` times its range, kept at its ends; each waveform and filter-type box that "Randomize"
// sets flips with a probability of half the amount. Every such control draws once, in the order
// of "Randomize"; the controls of a locked group keep their values.
PatchSnapshot MutatedPatch(const PatchSnapshot& current, double amount, RandomSource& random, const Locks& locks);

// What "Randomize" gives with groups locked: the same draws as without, the locked groups'
// controls as in `current`, and everything "Randomize" leaves alone as in `current`.
PatchSnapshot RandomPatchKeeping(const PatchSnapshot& current, RandomSource& random, const Locks& locks);

} // namespace tambrel
