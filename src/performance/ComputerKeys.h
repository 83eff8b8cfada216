#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "panel/Controls.h"

namespace tambrel {

// The computer keyboard as a second way to press the on-screen keys. Two rows play them, as
// on-screen keyboards commonly lay them out: Z S X D C V G B H N J M the twelve keys from key
// offset 24 up, Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P the seventeen from 36 up; "-" and "=" move both
// rows down and up an octave (12 keys), as far as the rows still reach the keyboard's ends. A place
// is named by the character it carries on a US keyboard, whatever the user's layout prints there.
//
// A press runs the key array's MouseDown with the key's index, its release the MouseUp, so a
// computer key plays exactly as a mouse press and release on the key do; each computer key counts
// as a button of its own, so that several can be down at once. The auto-repeat of a held key plays
// nothing more and moves no octave again, whether it comes as presses marked as repeats, as
// presses of a key that is down, or as releases marked as repeats.
class ComputerKeys {
public:
    // The Button number of the computer key at `place` in the key array's handlers: beyond the
    // mouse buttons' numbers.
    static constexpr int kFirstButton = 0x10000;
    static constexpr char kOctaveDown = '-';
    static constexpr char kOctaveUp = '=';
    static constexpr int kOctave = 12;
    static constexpr std::string_view kLowerRow = "ZSXDCVGBHNJM";
    static constexpr std::string_view kUpperRow = "Q2W3ER5T6Y7UI9O0P";
    static constexpr int kLowerRowStart = 24;
    static constexpr int kUpperRowStart = 36;
    // The octave keys move the rows this far, so that every key of the keyboard can be reached.
    static constexpr int kLowestShift = -2 * kOctave;
    static constexpr int kHighestShift = 2 * kOctave;

    explicit ComputerKeys(const ButtonArray& keys) : keys_(keys) {}

    // Whether `place` belongs to the keyboard: a place that plays or moves the octave. A key the
    // keyboard does not own goes on to the window as before.
    static bool Owns(char place);
    // A key went down or came up at `place`. True when the key is the keyboard's (while playing).
    bool press(char place, bool autoRepeat);
    bool release(char place, bool autoRepeat);
    // The panel stopped getting the keys: every key that is down is released, as its key-up would.
    void releaseAll();

    // Off, the computer keyboard plays nothing and the keys go to the window as they did.
    bool playing() const { return playing_; }
    void setPlaying(bool playing);

    // How far the octave keys moved the rows, in key offsets.
    int shift() const { return shift_; }
    // The key offset that `place` plays now; none for a place that plays nothing or a key beyond
    // the keyboard's ends.
    std::optional<int> keyOffsetOf(char place) const;
    // The place that plays the key with `keyOffset` now, if any.
    std::optional<char> placeOf(int keyOffset) const;
    // True while the computer key at `place` holds its on-screen key down.
    bool isDown(char place) const { return down_.contains(place); }

    // Runs when the keys in play change: the octave moved, playing was turned on or off.
    std::function<void()> InPlayChanged;

private:
    void moveOctave(int by);
    void changed();

    const ButtonArray& keys_;
    bool playing_ = true;
    int shift_ = 0;
    std::map<char, int> down_; // place -> the index of the key it pressed
    std::set<char> octaveKeysDown_;
};

} // namespace tambrel
