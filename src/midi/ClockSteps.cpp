/*
 * Keeps the sounding note's remaining time right from cycle to cycle and tells which clock begins
 * the step after it.
 */
#include "midi/ClockSteps.h"

namespace tambrel {

void ClockSteps::begin(std::uint32_t frames, std::uint32_t frameRate) noexcept {
    // Takes off the length of the cycle just over, so it must run before frames_ is replaced.
    if (sounding_) sounding_->endIn -= frames_;
    frames_ = frames;
    frameRate_ = frameRate;
}

bool ClockSteps::beginsNextStep(std::int64_t clock) const {
    return sounding_ && sounding_->clocksPerStep > 0 && clock != sounding_->clock &&
           clock % sounding_->clocksPerStep == 0;
}

} // namespace tambrel
