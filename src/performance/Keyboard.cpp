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

std::optional<std::int32_t> KeyOffsetOf(int note, std::int32_t noteOffset) {
    const std::int64_t offset = std::int64_t{note} - noteOffset;
    if (offset < 0 || offset >= kKeyCount) return std::nullopt;
    return static_cast<std::int32_t>(offset);
}

Keyboard::Keyboard(Panel& panel, Midi& midi) : panel_(panel), midi_(midi) {
    auto& keys = panel_.buttonArray("kKey");
    keys.MouseDown = [this](int index, int button) { kKey_MouseDown(index, button); };
    keys.MouseUp = [this](int index, int button) { kKey_MouseUp(index, button); };
    panel_.textBox("tNoteOffset").Change = [this] { tNoteOffset_Change(); };
    midi_.observeSent([this](const ShortMessage& message) { sounding.sent(message); });
    TakeNoteOffsetFromText();
}

void Keyboard::kKey_MouseDown(int Index, int Button) {
    // A button pressed again without a release in between lost that release: it ends its press
    // now, so that the note of that press does not sound on for good.
    if (const auto it = pressed_.find(Button); it != pressed_.end()) kKey_MouseUp(it->second.index, Button);
    const std::int32_t keyOffset = Index - kLowestKeyIndex;
    Press& press = pressed_[Button] = {Index, std::nullopt};
    // A press whose note lies outside the MIDI range sounds nothing, and its release then turns
    // nothing off.
    if (Index > 0) press.note = NoteNumber(keyOffset, noteOffset_);
    if (press.note) midi_.MidiSend(kNoteOn, *press.note, kVelocity);
    if (KeyPressed) KeyPressed(keyOffset);
}

void Keyboard::kKey_MouseUp(int Index, int Button) {
    const auto it = pressed_.find(Button);
    if (it == pressed_.end() || it->second.index != Index) return; // no press of this button here
    const std::optional<std::int16_t> note = it->second.note;
    pressed_.erase(it);
    // "Note Hold" keeps the note on; only a state of exactly 1 counts as checked.
    if (panel_.checkBox("cHold").Value() == 1) return;
    if (note) midi_.MidiSend(kNoteOff, *note, kVelocity);
}

void Keyboard::tNoteOffset_Change() { TakeNoteOffsetFromText(); }

void Keyboard::TakeNoteOffsetFromText() {
    const std::int32_t offset = RoundToInt32(NumericTextValue(panel_.textBox("tNoteOffset").Text()));
    if (offset == noteOffset_) return;
    noteOffset_ = offset;
    if (NoteOffsetChanged) NoteOffsetChanged();
}

} // namespace tambrel
