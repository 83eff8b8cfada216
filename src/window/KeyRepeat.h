#pragma once

namespace tambrel {

// Asks the window system to tell a held key's repeats as presses only, without the release that
// it otherwise puts before each: on X, the keyboard's detectable auto-repeat for the panel's
// connection. The toolkit can then never take a repeat for a real release, however late the
// repeat's press reaches the panel on a busy machine. True when the window system does so; where
// it cannot (another window system, an X server without the keyboard extension) the toolkit's own
// telling of repeats stays as it was.
bool AskForRepeatsWithoutReleases();

} // namespace tambrel
