#pragma once

namespace tambrel {

// Whether the computer keyboard plays the keys: on until the user turns it off in the menu.
bool RememberedComputerKeysPlay();
void RememberComputerKeysPlay(bool playing);

} // namespace tambrel
