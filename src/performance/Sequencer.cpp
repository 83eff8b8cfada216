#include "performance/Sequencer.h"

#include <string>

namespace tambrel {

namespace {
constexpr std::int32_t kTicksAtSpeedZero = 20;
}

Sequencer::Sequencer(Panel& panel, Midi& midi, Platform& platform, Keyboard& keyboard)
    : panel_(panel), midi_(midi), platform_(platform), keyboard_(keyboard) {
    panel_.option("oIdle").Click = [this] { oIdle_Click(); };
    panel_.option("oLearn").Click = [this] { oLearn_Click(); };
    panel_.option("oRun").Click = [this] { oRun_Click(); };
    panel_.slider("sSeqSpeed").Change = [this] { sSeqSpeed_Change(); };
    panel_.timer().OnTimer = [this] { Timer1_Timer(); };
    keyboard.KeyPressed = [this](std::int32_t keyOffset) {
        if (mode_ == Mode::Learn) LearnStep(keyOffset);
    };
    TakeSeqReloadFromSpeed();
}

void Sequencer::TakeSeqReloadFromSpeed() { reload_ = kTicksAtSpeedZero - panel_.slider("sSeqSpeed").Value(); }

void Sequencer::ShowStep() { panel_.label("lStep").setCaption(std::to_string(step_)); }

void Sequencer::LearnStep(std::int32_t keyOffset) {
    notes_.at(step_) = keyOffset;
    if (++step_ > kSteps) {
        step_ = 1;
        mode_ = Mode::Idle;
        panel_.option("oIdle").select();
    }
    ShowStep();
}

std::optional<std::int16_t> Sequencer::StepNote(std::int32_t step) const {
    const auto& learned = notes_.at(step);
    // The rest key's offset is negative; the lowest key's offset 0 sounds the Note Offset itself.
    if (!learned || *learned < 0) return std::nullopt;
    return NoteNumber(*learned, keyboard_.NoteOffset());
}

void Sequencer::Timer1_Timer() {
    if (mode_ != Mode::Run) return;
    if (--tickCount_ > 0) return;
    tickCount_ = reload_;
    ShowStep();
    // Once begun, the step runs to its end whatever the handlers run below change; its Note Off
    // turns off the note that its Note On turned on.
    const auto note = StepNote(step_);
    if (note) midi_.MidiSend(kNoteOn, *note, kVelocity);
    platform_.LetPendingEventsRun();
    platform_.Sleep(kHoldMs);
    if (note) midi_.MidiSend(kNoteOff, *note, kVelocity);
    platform_.LetPendingEventsRun();
    if (++step_ > kSteps) step_ = 1;
}

} // namespace tambrel
