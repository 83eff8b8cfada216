#pragma once

#include <optional>
#include <string_view>

#include "performance/StepClock.h"

namespace tambrel {

// The clock the sequencer follows and its steps per beat, as chosen in the menu: own speed and two
// steps a beat until the user chooses otherwise.
ClockSource RememberedClock();
int RememberedStepsPerBeat();
void RememberClock(ClockSource source, int stepsPerBeat);

// The words of the command line and the settings file: "own", "jack", "midi".
std::optional<ClockSource> ClockSourceNamed(std::string_view name);
const char* NameOf(ClockSource source);

} // namespace tambrel
