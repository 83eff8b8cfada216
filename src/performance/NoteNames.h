#pragma once

#include <cstdint>
#include <string>

namespace tambrel {

// A note number as a musician reads it, with the number after it: "C4 (60)", "F#2 (42)"; middle C
// is 60, C4. A number outside 0..127 is "off the MIDI range (130)": the panel sends no such note.
std::string NoteName(std::int64_t note);

// The note that the key with `keyOffset` plays at `noteOffset`.
std::string KeyNoteName(std::int32_t keyOffset, std::int32_t noteOffset);

// Which notes the 73 keys play at `noteOffset`: "The keys play C3 (48) to C9 (120)", with the keys
// that are off the MIDI range counted.
std::string KeyRangeText(std::int32_t noteOffset);

} // namespace tambrel
