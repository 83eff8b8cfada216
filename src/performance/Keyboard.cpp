#include "performance/Keyboard.h"

#include "panel/Layout.h"
#include "panel/NumericText.h"

namespace tambrel {

std::optional<std::int16_t> NoteNumber(std::int32_t keyOffset, std::int32_t noteOffset) {
    // Summed wide, so that an offset near the ends of 32 bits neither overflows nor wraps into range.
    const std::int64_t note = std::int64_t{keyOffset} + noteOffset;
    if (note < 0 || note > 127) return std::nullopt;
    return static_cast<std::int16_t>(note);
}

Keyboard::Keyboard(Panel& panel, Midi& midi) : panel_(panel), midi_(midi) {
    auto& keys = panel_.buttonArray("kKey");
    keys.MouseDown = [this](int index) { kKey_MouseDown(index); };
    keys.MouseUp = [this](int index) { kKey_MouseUp(index); };
    panel_.textBox("tNoteOffset").Change = [this] { tNoteOffset_Change(); };
    TakeNoteOffsetFromText();
}

void Keyboard::kKey_MouseDown(int Index) {
    const std::int32_t keyOffset = Index - kLowestKeyIndex;
    if (Index > 0) {
        // A press whose note lies outside the MIDI range sounds nothing, and its release then
        // turns nothing off.
        if (const auto note = NoteNumber(keyOffset, noteOffset_)) {
            sounding_[Index].push_back(*note);
            midi_.MidiSend(kNoteOn, *note, kVelocity);
        }
    }
    if (KeyPressed) KeyPressed(keyOffset);
}

void Keyboard::kKey_MouseUp(int Index) {
    auto it = sounding_.find(Index);
    if (it == sounding_.end()) return; // the rest key, or a press that sounded nothing
    const std::int16_t note = it->second.front();
    it->second.pop_front();
    if (it->second.empty()) sounding_.erase(it);
    // "Note Hold" keeps the note on; only a state of exactly 1 counts as checked.
    if (panel_.checkBox("cHold").Value() == 1) return;
    midi_.MidiSend(kNoteOff, note, kVelocity);
}

void Keyboard::tNoteOffset_Change() { TakeNoteOffsetFromText(); }

void Keyboard::TakeNoteOffsetFromText() {
    noteOffset_ = RoundToInt32(NumericTextValue(panel_.textBox("tNoteOffset").Text()));
}

} // namespace tambrel
