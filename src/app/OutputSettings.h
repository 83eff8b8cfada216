#pragma once

#include <string>

#include "midi/OutputPort.h"

namespace tambrel {

// The port chosen in the menu, remembered by its name for the next start: the only setting of the
// panel. A missing or damaged settings file means that nothing is chosen.
OutputChoice RememberedOutput();
void RememberOutput(const std::string& portName);

} // namespace tambrel
