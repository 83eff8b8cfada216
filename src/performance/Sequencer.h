#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "midi/Midi.h"
#include "panel/Panel.h"
#include "performance/Keyboard.h"
#include "performance/StepClock.h"
#include "platform/Platform.h"

namespace tambrel {

// The eight-step sequencer: "Learn" fills the steps from the keyboard, "Run" plays them over and
// over on the ticks of the 20 ms timer, a step on every SeqReload-th tick, each note held 150 ms.
// A step is due when its tick was, so the steps of a run keep to the grid of its ticks; the timer
// wakes the thread ahead of that moment and the step's notes wait in the port for their times, so
// the thread is never held for a note.
// Outside Run a tick does nothing, so the timer runs only in Run and while a step is under way;
// in Run the ticks that only count down to the next step are declared quiet to the timer.
// The steps can follow a clock instead (the JACK transport, the MIDI clock): while that clock
// leads, each tick asks it for the step that falls due next, and the step plays there, numbered
// by the clock's position; while it does not, the sequencer keeps its own speed. A clock whose
// output plays the steps at their own clocks (the MIDI clock on JACK) is told ahead what the next
// step plays, and anew whenever that changes; the step then comes back as played, and is taken note
// of as it would have been sent.
class Sequencer {
public:
    enum class Mode : std::int32_t { Idle = 0, Learn = 1, Run = 2 };
    static constexpr int kSteps = 8;
    static constexpr int kHoldMs = 150;
    static constexpr std::chrono::milliseconds kHold{kHoldMs};

    Sequencer(Panel& panel, Midi& midi, Platform& platform, Keyboard& keyboard);
    // The bound handlers capture this object.
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    void oIdle_Click() { SetMode(Mode::Idle); }
    void oLearn_Click() { SetMode(Mode::Learn); }
    void oRun_Click() { SetMode(Mode::Run); }
    void sSeqSpeed_Change() { TakeSeqReloadFromSpeed(); }
    void Timer1_Timer();
    // The learn step: the key with offset `keyOffset` fills step SeqStep.
    void LearnStep(std::int32_t keyOffset);

    // For the panel's start: SeqReload := 20 - the speed slider's value, and SeqStep := 1.
    void TakeSeqReloadFromSpeed();
    void StartAtStepOne() { step_ = 1; }

    // The clock the steps follow: Own (the timer grid), or a followed clock, which must outlive
    // the sequencer. A followed source without a clock keeps the own speed.
    void followClock(ClockSource source, FollowedClock* clock);
    ClockSource clockSource() const { return source_; }
    FollowedClock* followedClock() const { return followed_; }
    // How many steps fill a beat when following: 1, 2 or 4.
    void setStepsPerBeat(int stepsPerBeat) {
        stepsPerBeat_ = stepsPerBeat;
        PlanNext();
    }
    int stepsPerBeat() const { return stepsPerBeat_; }
    // The sounding note of step `step` as it would play now; none for a rest, a step never
    // learned, or a note outside the MIDI range.
    std::optional<std::int16_t> StepNote(std::int32_t step) const;
    // Runs after a step was learned or the steps were put back, for the window's view of them
    // (LearnedChanged is the session's).
    std::function<void()> StepsChanged;
    // A followed clock has something for the sequencer now (a MIDI clock that came in: a step, a
    // stop), rather than at the next tick.
    void FollowNow();

    Mode SeqMode() const { return mode_; }
    std::int32_t SeqStep() const { return step_; }
    // The key offset learned for step `step` (1 to 8), empty while the step was never learned.
    std::optional<std::int32_t> SeqNotes(int step) const { return notes_.at(step); }
    std::int32_t SeqReload() const { return reload_; }

    // The eight learned steps in order, for the panel's session; a step never learned is empty.
    using LearnedSteps = std::array<std::optional<std::int32_t>, kSteps>;
    LearnedSteps Learned() const;
    // Puts the steps of another run back; the step to learn or play next stays as it is.
    void SetLearned(const LearnedSteps& steps);
    // Runs after a step was learned or the steps were put back.
    std::function<void()> LearnedChanged;
    std::int32_t TickCount() const { return tickCount_; }

private:
    void SetMode(Mode mode);
    void TellLearned();
    // The timer runs while a tick can do something: in Run, and until a step under way ends.
    void EnableTimerWhileNeeded();
    void ShowStep();
    // A followed clock leads the steps now.
    bool Following() const;
    // A tick while following: the step that falls due before the next tick's wake, if any.
    void FollowTick();
    // Tells a clock that plays the steps itself what its next step plays (nothing outside Run).
    void PlanNext();
    // Where a step's notes go: its Note On at `due` (or at `start` on a followed clock's grid), its
    // Note Off at `noteEnd` (or `end`); `step` is the step a followed clock puts there.
    struct StepTiming {
        MidiClock::time_point due, noteEnd;
        GridPoint start, end;
        std::optional<std::int32_t> step;
        // The output played it at its clock as planned, with this note: taken note of, not sent.
        bool placed = false;
        std::optional<std::int16_t> placedNote{};
    };
    void SendStepNote(std::int16_t status, std::int16_t note, MidiClock::time_point due, const GridPoint& grid,
                      bool placed);
    // The step: its Note On, the pending events, its Note Off timed for the note's end, the
    // pending events, the advance. Returns the note it sounded.
    std::optional<std::int16_t> PlayStep(const StepTiming& timing);

    Panel& panel_;
    Midi& midi_;
    Platform& platform_;
    const Keyboard& keyboard_;
    Mode mode_ = Mode::Idle;
    std::int32_t step_ = 1;
    std::array<std::optional<std::int32_t>, kSteps + 1> notes_{}; // element 0 unused
    std::int32_t reload_ = 0;
    std::int32_t tickCount_ = 0;
    bool stepUnderWay_ = false;
    // The note of the followed step played last, until its end, for a clock whose output does not
    // end it: it ends at the next step or when the clock stops.
    struct Sounding {
        std::int16_t note;
        MidiClock::time_point end;
    };
    void EndFollowedNote(MidiClock::time_point now);
    std::optional<Sounding> followedNote_;
    ClockSource source_ = ClockSource::Own;
    FollowedClock* followed_ = nullptr;
    int stepsPerBeat_ = kStepsPerBeatAtFirst;
};

} // namespace tambrel
