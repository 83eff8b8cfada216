#pragma once

#include <string>

#include "app/InputControl.h"
#include "midi/OutputPort.h"

namespace tambrel {

// The MIDI input chosen in the menu, remembered by its name for the next start; none at first.
OutputChoice RememberedInput();
void RememberInput(const std::string& portName);

// The learned controllers ("sCutoff=CC 74", one each), "Controllers jump" (off at first) and
// Program Change (on at first), as the input's routing has them.
void TakeRememberedRouting(InputControl& input);
void RememberRouting(const InputRouting& routing);

} // namespace tambrel
