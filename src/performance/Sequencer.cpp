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
    EnableTimerWhileNeeded();
}

void Sequencer::SetMode(Mode mode) {
    // The countdown goes on where it stands now: the ticks it counted so far come first.
    panel_.timer().countDueTicks();
    mode_ = mode;
    EnableTimerWhileNeeded();
}

void Sequencer::EnableTimerWhileNeeded() {
    auto& timer = panel_.timer();
    // In Run, every tick of the countdown but its last only counts: the thread need not wake for
    // them.
    timer.setQuietTicks(mode_ == Mode::Run ? tickCount_ - 1 : 0);
    timer.setEnabled(mode_ == Mode::Run || stepUnderWay_);
}

void Sequencer::TakeSeqReloadFromSpeed() { reload_ = kTicksAtSpeedZero - panel_.slider("sSeqSpeed").Value(); }

void Sequencer::ShowStep() { panel_.label("lStep").setCaption(std::to_string(step_)); }

void Sequencer::LearnStep(std::int32_t keyOffset) {
    notes_.at(step_) = keyOffset;
    if (++step_ > kSteps) {
        step_ = 1;
        SetMode(Mode::Idle);
        panel_.option("oIdle").select();
    }
    ShowStep();
    if (LearnedChanged) LearnedChanged();
}

Sequencer::LearnedSteps Sequencer::Learned() const {
    LearnedSteps steps;
    for (int step = 1; step <= kSteps; ++step)
        steps[static_cast<std::size_t>(step - 1)] = notes_.at(step);
    return steps;
}

void Sequencer::SetLearned(const LearnedSteps& steps) {
    for (int step = 1; step <= kSteps; ++step)
        notes_.at(step) = steps[static_cast<std::size_t>(step - 1)];
    if (LearnedChanged) LearnedChanged();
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
    stepUnderWay_ = true;
    ShowStep();
    // Once begun, the step runs to its end whatever the handlers run below change; its Note Off
    // turns off the note that its Note On turned on.
    const auto note = StepNote(step_);
    // The step is due when its tick was: the steps of a run keep to their grid, and a tick that
    // comes late shortens the hold rather than moving every later step. A step so late that its
    // hold would be over already (the window was held up that long) is played from now, and the
    // grid goes on from it, rather than a burst of notes without their length.
    const auto now = platform_.Now();
    auto due = panel_.timer().tickDue().value_or(now);
    if (now >= due + kHold) due = now;
    // The note lasts 150 ms from its due time: the hold takes in whatever time the pending events
    // took, and the ticks go on from its planned end.
    const auto holdEnd = due + kHold;
    if (note) midi_.MidiSendAt(kNoteOn, *note, kVelocity, due);
    platform_.LetPendingEventsRun();
    platform_.SleepUntilHandingOver(holdEnd, [&] {
        if (note) midi_.MidiSendAt(kNoteOff, *note, kVelocity, holdEnd);
    });
    panel_.timer().holdUntil(holdEnd);
    platform_.LetPendingEventsRun();
    if (++step_ > kSteps) step_ = 1;
    stepUnderWay_ = false;
    EnableTimerWhileNeeded();
}

} // namespace tambrel
