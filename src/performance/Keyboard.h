#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "midi/Midi.h"
#include "panel/Panel.h"
#include "performance/SoundingNotes.h"

namespace tambrel {

// The note number that a key offset gives at a Note Offset. Empty when it lies outside 0..127:
// such a number would not reach the synthesizer as a note, and must not reach it as anything else.
std::optional<std::int16_t> NoteNumber(std::int32_t keyOffset, std::int32_t noteOffset);
// The key offset of the piano key that plays `note` at a Note Offset; empty when no key plays it.
std::optional<std::int32_t> KeyOffsetOf(int note, std::int32_t noteOffset);

// The on-screen keyboard: 73 piano keys kKey(1000) to kKey(1072) and the rest key kKey(0), played
// with any mouse button, transposed by the Note Offset text, with "Note Hold" holding the notes.
class Keyboard {
public:
    Keyboard(Panel& panel, Midi& midi);
    // The bound handlers capture this object.
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Button tells the mouse buttons apart (1 left, 2 right, 4 middle), and the computer keys,
    // each a button of its own: each release ends the press of its own button.
    void kKey_MouseDown(int Index, int Button = kLeftButton);
    void kKey_MouseUp(int Index, int Button = kLeftButton);
    void tNoteOffset_Change();

    // NoteOffset := the number that the Note Offset text spells, rounded half to even into 32
    // bits. The panel's start runs it, and so does every change of the text.
    void TakeNoteOffsetFromText();

    // The note number of the lowest key.
    std::int32_t NoteOffset() const { return noteOffset_; }

    // Every press, the rest key's too, after the key's own Note On, with its key offset: the
    // sequencer learns it while it is in Learn mode.
    std::function<void(std::int32_t keyOffset)> KeyPressed;
    // After the Note Offset changed: the keys' names and marks follow it.
    std::function<void()> NoteOffsetChanged;

    // The panel's notes that are sounding, from every note that went out, the sequencer's too.
    SoundingNotes sounding;

private:
    Panel& panel_;
    Midi& midi_;
    std::int32_t noteOffset_ = 0;
    // A press until its release: the key and the note it turned on (none for the rest key or a
    // note outside the MIDI range). A release turns off the note of its own press, whatever the
    // Note Offset has become.
    struct Press {
        int index;
        std::optional<std::int16_t> note;
    };
    // By mouse button: a button is down on one key at a time.
    std::map<int, Press> pressed_;
};

} // namespace tambrel
