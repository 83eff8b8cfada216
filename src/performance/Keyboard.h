#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "midi/Midi.h"
#include "panel/Panel.h"

namespace tambrel {

// The note number that a key offset gives at a Note Offset. Empty when it lies outside 0..127:
// such a number would not reach the synthesizer as a note, and must not reach it as anything else.
std::optional<std::int16_t> NoteNumber(std::int32_t keyOffset, std::int32_t noteOffset);

// The on-screen keyboard: 73 piano keys kKey(1000) to kKey(1072) and the rest key kKey(0), played
// with any mouse button, transposed by the Note Offset text, with "Note Hold" holding the notes.
class Keyboard {
public:
    Keyboard(Panel& panel, Midi& midi);
    // The bound handlers capture this object.
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void kKey_MouseDown(int Index);
    void kKey_MouseUp(int Index);
    void tNoteOffset_Change();

    // NoteOffset := the number that the Note Offset text spells, rounded half to even into 32
    // bits. The panel's start runs it, and so does every change of the text.
    void TakeNoteOffsetFromText();

    // The note number of the lowest key.
    std::int32_t NoteOffset() const { return noteOffset_; }

    // Every press, the rest key's too, after the key's own Note On, with its key offset: the
    // sequencer learns it while it is in Learn mode.
    std::function<void(std::int32_t keyOffset)> KeyPressed;

private:
    Panel& panel_;
    Midi& midi_;
    std::int32_t noteOffset_ = 0;
    // The notes that each key's presses turned on, oldest first, until their releases: a release
    // turns off the note that its press turned on, whatever the Note Offset has become.
    std::map<int, std::deque<std::int16_t>> sounding_;
};

} // namespace tambrel
