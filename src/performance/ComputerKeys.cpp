#include "performance/ComputerKeys.h"

#include <algorithm>

#include "panel/Layout.h"

namespace tambrel {

namespace {

// The key offset of `place` before the octave keys move it.
std::optional<int> BaseOffsetOf(char place) {
    if (const auto at = ComputerKeys::kLowerRow.find(place); at != std::string_view::npos)
        return ComputerKeys::kLowerRowStart + static_cast<int>(at);
    if (const auto at = ComputerKeys::kUpperRow.find(place); at != std::string_view::npos)
        return ComputerKeys::kUpperRowStart + static_cast<int>(at);
    return std::nullopt;
}

int ButtonOf(char place) { return ComputerKeys::kFirstButton + static_cast<unsigned char>(place); }

} // namespace

bool ComputerKeys::Owns(char place) {
    return place == kOctaveDown || place == kOctaveUp || BaseOffsetOf(place).has_value();
}

std::optional<int> ComputerKeys::keyOffsetOf(char place) const {
    const auto base = BaseOffsetOf(place);
    if (!base) return std::nullopt;
    const int offset = *base + shift_;
    if (offset < 0 || offset >= kKeyCount) return std::nullopt;
    return offset;
}

std::optional<char> ComputerKeys::placeOf(int keyOffset) const {
    for (const std::string_view row : {kLowerRow, kUpperRow})
        for (const char place : row)
            if (keyOffsetOf(place) == keyOffset) return place;
    return std::nullopt;
}

bool ComputerKeys::press(char place, bool autoRepeat) {
    if (!playing_ || !Owns(place)) return false;
    // A press of a key that is down is its repeat, whether or not the window system says so:
    // where it tells repeats as presses only, none of them is marked.
    if (autoRepeat || down_.contains(place) || octaveKeysDown_.contains(place)) return true;
    if (place == kOctaveDown || place == kOctaveUp) {
        octaveKeysDown_.insert(place);
        moveOctave(place == kOctaveUp ? kOctave : -kOctave);
        return true;
    }
    const auto offset = keyOffsetOf(place);
    if (!offset) return true;
    const int index = kLowestKeyIndex + *offset;
    down_[place] = index;
    keys_.userMouseDown(index, ButtonOf(place));
    return true;
}

bool ComputerKeys::release(char place, bool autoRepeat) {
    // A key that is down is released even while playing is off: its press came before.
    if (!autoRepeat) octaveKeysDown_.erase(place);
    const auto it = down_.find(place);
    if (it == down_.end()) return playing_ && Owns(place);
    if (autoRepeat) return true;
    const int index = it->second;
    down_.erase(it);
    keys_.userMouseUp(index, ButtonOf(place));
    return true;
}

void ComputerKeys::releaseAll() {
    octaveKeysDown_.clear();
    while (!down_.empty())
        release(down_.begin()->first, false);
}

void ComputerKeys::setPlaying(bool playing) {
    if (playing == playing_) return;
    if (!playing) releaseAll();
    playing_ = playing;
    changed();
}

void ComputerKeys::moveOctave(int by) {
    const int shift = std::clamp(shift_ + by, kLowestShift, kHighestShift);
    if (shift == shift_) return;
    // Keys held across the move keep their press: each release ends the note its press began.
    shift_ = shift;
    changed();
}

void ComputerKeys::changed() {
    if (InPlayChanged) InPlayChanged();
}

} // namespace tambrel
