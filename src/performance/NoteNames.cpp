/*
 * Spells note numbers as text for the keys: a single note with its octave and number, or the range
 * that the whole keyboard plays at a Note Offset. Notes outside 0 to 127 are described as off the
 * range, and sums are made in 64 bits.
 */
#include "performance/NoteNames.h"

#include <algorithm>
#include <array>

#include "panel/Layout.h"

namespace tambrel {

namespace {

constexpr std::int64_t kHighestNote = 127;
constexpr std::int64_t kHighestKeyOffset = kKeyCount - 1;
constexpr std::array<const char*, 12> kPitchNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

bool InRange(std::int64_t note) { return note >= 0 && note <= kHighestNote; }

std::string Keys(std::int64_t count) { return std::to_string(count) + (count == 1 ? " key" : " keys"); }

} // namespace

std::string NoteName(std::int64_t note) {
    // Must come before the table look-up, as a negative remainder would index outside kPitchNames.
    if (!InRange(note)) return "off the MIDI range (" + std::to_string(note) + ")";
    const std::string number = std::to_string(note);
    // Note 60 gives 60 % 12 = 0 and 60 / 12 - 1 = 4, so "C4 (60)"; note 0 is "C-1 (0)".
    return kPitchNames[static_cast<std::size_t>(note % 12)] + std::to_string(note / 12 - 1) + " (" + number + ")";
}

std::string KeyNoteName(std::int32_t keyOffset, std::int32_t noteOffset) {
    return NoteName(std::int64_t{keyOffset} + noteOffset);
}

std::string KeyRangeText(std::int32_t noteOffset) {
    // Summed wide, as the keys' notes are: an offset near the ends of 32 bits does not wrap.
    const std::int64_t lowest = noteOffset;
    const std::int64_t highest = lowest + kHighestKeyOffset;
    const std::int64_t first = std::max<std::int64_t>(lowest, 0);
    const std::int64_t last = std::min(highest, kHighestNote);
    // True when the keyboard lies wholly below 0 or above 127: offset 128 gives first 128 and last
    // 127.
    if (first > last) return "Every key is off the MIDI range";
    std::string text = "The keys play " + NoteName(first) + " to " + NoteName(last);
    // With offset -5, first is 0 and the lowest 5 keys are off the range.
    if (first > lowest) text += "; the lowest " + Keys(first - lowest) + " off the MIDI range";
    if (last < highest) text += "; the highest " + Keys(highest - last) + " off the MIDI range";
    return text;
}

} // namespace tambrel
