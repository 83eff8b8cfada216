#include "performance/Sequencer.h"

#include <string>

namespace tambrel {

namespace {
constexpr std::int32_t kTicksAtSpeedZero = 20;

// The step (1 to 8) at a followed clock's position.
std::int32_t StepNumber(std::int64_t position) {
    return static_cast<std::int32_t>(((position % Sequencer::kSteps) + Sequencer::kSteps) % Sequencer::kSteps) + 1;
}
} // namespace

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
    // them. A followed clock's steps may come on any tick: each one asks it.
    timer.setQuietTicks(mode_ == Mode::Run && !Following() ? tickCount_ - 1 : 0);
    if (followed_) followed_->setWanted(mode_ == Mode::Run);
    timer.setEnabled(mode_ == Mode::Run || stepUnderWay_);
    PlanNext();
}

void Sequencer::followClock(ClockSource source, FollowedClock* clock) {
    if (followed_) {
        followed_->plan(std::nullopt);
        followed_->setWanted(false);
    }
    source_ = source;
    followed_ = source == ClockSource::Own ? nullptr : clock;
    EnableTimerWhileNeeded();
}

bool Sequencer::Following() const { return followed_ && followed_->leads(); }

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
    TellLearned();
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
    TellLearned();
}

void Sequencer::TellLearned() {
    PlanNext();
    if (StepsChanged) StepsChanged();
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
    if (Following()) {
        FollowTick();
        return;
    }
    if (--tickCount_ > 0) return;
    tickCount_ = reload_;
    // The step is due when its tick was: the steps of a run keep to their grid, and a tick that
    // comes late shortens the hold rather than moving every later step. A step so late that its
    // hold would be over already (the window was held up that long) is played from now, and the
    // grid goes on from it, rather than a burst of notes without their length.
    const auto now = platform_.Now();
    auto due = panel_.timer().tickDue().value_or(now);
    if (now >= due + kHold) due = now;
    PlayStep({due, due + kHold, {}, {}, std::nullopt});
}

void Sequencer::FollowTick() {
    // The step is handed over at the last tick before its moment is nearer than the hand-over
    // lead: the next tick's wake would come too late for it.
    const auto now = platform_.Now();
    const auto by = now + kHandOverLead + std::chrono::milliseconds(panel_.timer().interval());
    // The clock asked; the user may choose another one at the step's pending-events points.
    FollowedClock* clock = followed_;
    if (clock->takeStop()) EndFollowedNote(now);
    const auto step = clock->stepDue(now, by, stepsPerBeat_);
    // A clock that came while the sequencer did not run begins no step; one the output played
    // began while "Run" was selected, and runs to its end as a step begun does.
    if (step && (mode_ == Mode::Run || step->placed)) {
        // The output ends the notes it played itself, at the next step's clock or at a Stop.
        if (!clock->placesNoteEnds()) EndFollowedNote(step->due);
        const auto played = PlayStep({step->due, step->noteEnd, step->start, step->end, StepNumber(step->position),
                                      step->placed, step->placedNote});
        if (played && !clock->placesNoteEnds() && !step->placed) followedNote_ = Sounding{*played, step->noteEnd};
        clock->handedOver(*step);
    }
    PlanNext();
}

void Sequencer::PlanNext() {
    if (!followed_) return;
    const auto position = mode_ == Mode::Run && Following() ? followed_->nextStep(stepsPerBeat_) : std::nullopt;
    if (!position) return followed_->plan(std::nullopt);
    followed_->plan(StepPlanned{*position, StepNote(StepNumber(*position)), stepsPerBeat_});
}

void Sequencer::FollowNow() {
    if (Following() && (mode_ == Mode::Run || followed_->playsAhead())) FollowTick();
}

void Sequencer::EndFollowedNote(MidiClock::time_point now) {
    if (followedNote_ && now < followedNote_->end) midi_.MidiSend(kNoteOff, followedNote_->note, kVelocity);
    followedNote_.reset();
}

std::optional<std::int16_t> Sequencer::PlayStep(const StepTiming& timing) {
    stepUnderWay_ = true;
    if (timing.step) step_ = *timing.step;
    ShowStep();
    // Once begun, the step runs to its end whatever the handlers run below change; its Note Off
    // turns off the note that its Note On turned on.
    const auto note = timing.placed ? timing.placedNote : StepNote(step_);
    // The note lasts 150 ms from its due time, whatever time the pending events take. Its Note Off
    // waits in the port for the note's end: the window goes on meanwhile, and what the user sends
    // goes out at once, ahead of it.
    if (note) SendStepNote(kNoteOn, *note, timing.due, timing.start, timing.placed);
    platform_.LetPendingEventsRun();
    if (note) SendStepNote(kNoteOff, *note, timing.noteEnd, timing.end, timing.placed);
    // The ticks that fall due during the hold count as one, due at its end, and the grid goes on
    // from there.
    if (!timing.step) panel_.timer().holdUntil(timing.noteEnd);
    platform_.LetPendingEventsRun();
    if (++step_ > kSteps) step_ = 1;
    stepUnderWay_ = false;
    EnableTimerWhileNeeded();
    return note;
}

void Sequencer::SendStepNote(std::int16_t status, std::int16_t note, MidiClock::time_point due, const GridPoint& grid,
                             bool placed) {
    if (placed)
        midi_.MidiPlaced(status, note, kVelocity, due);
    else
        midi_.MidiSendOnGrid(status, note, kVelocity, due, grid);
}

} // namespace tambrel
