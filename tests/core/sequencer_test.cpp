#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "midi/CycleQueue.h"
#include "panel/TickSchedule.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

using std::chrono::milliseconds;
using Mode = Sequencer::Mode;

constexpr int On = 144;
constexpr int Off = 128;
constexpr int kRest = -1000; // the rest key's offset

double Ms(TickSchedule::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct SequencerTest : ::testing::Test {
    Sequencer& seq() { return rig.tambrel.sequencer; }
    void select(const char* mode) { rig.panel.option(mode).userClick(); }
    void setSpeed(int speed) { rig.panel.slider("sSeqSpeed").userMove(speed, SliderInput::Mouse); }
    // Presses and releases the keys with these offsets, kRest for the rest key.
    void play(std::initializer_list<int> offsets) {
        auto& keys = rig.panel.buttonArray("kKey");
        for (int o : offsets) {
            const int index = o == kRest ? 0 : 1000 + o;
            keys.userMouseDown(index);
            keys.userMouseUp(index);
        }
    }
    void learn(std::initializer_list<int> offsets) {
        select("oLearn");
        play(offsets);
    }
    // The keys of the learning example; they leave the sequencer idle at step 1.
    void learnExample() { learn({12, 14, kRest, 0, 24, 12, 7, 72}); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            rig.panel.timer().tick();
    }
    // Every step lets pending events run twice, and nothing else in these tests does.
    int stepsPlayed() const { return rig.platform.eventRuns / 2; }
    std::string shown() const { return rig.panel.label("lStep").Caption(); }

    Rig rig;
};

TEST_F(SequencerTest, LearnFillsTheStepsShowsTheNextAndEndsIdleAfterStepEight) {
    select("oLearn");
    std::vector<std::string> display;
    for (int o : {12, 14, kRest, 0, 24, 12, 7, 72}) {
        play({o});
        display.push_back(shown());
    }
    EXPECT_EQ(display, (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "1"}));
    EXPECT_EQ(seq().SeqMode(), Mode::Idle);
    EXPECT_TRUE(rig.panel.option("oIdle").Value());
    EXPECT_FALSE(rig.panel.option("oLearn").Value());
    EXPECT_EQ(seq().SeqStep(), 1);
    const std::vector<std::optional<std::int32_t>> learned{12, 14, kRest, 0, 24, 12, 7, 72};
    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ(seq().SeqNotes(s), learned[s - 1]) << "step " << s;
    // Learning played each piano key as usual.
    EXPECT_EQ(rig.take().size(), 14u);
}

TEST_F(SequencerTest, RunPlaysTheLearnedNotesAtTheNoteOffsetTheLowestKeyIncluded) {
    learnExample();
    rig.take();
    select("oRun");
    // At speed 5 a step every 15 ticks; the first tick in Run plays at once.
    std::vector<std::string> display;
    for (int s = 0; s < 8; ++s) {
        tick(s == 0 ? 1 : 15);
        display.push_back(shown());
    }
    EXPECT_EQ(display, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(stepsPlayed(), 8); // silent steps are played too
    Messages expected;
    for (int note : {60, 62, 48, 72, 60, 55, 120}) {
        expected.push_back({On, note, 64});
        expected.push_back({Off, note, 64});
    }
    EXPECT_EQ(rig.take(), expected);
    EXPECT_EQ(seq().SeqStep(), 1);
}

// The hold is the Note Off's due time, 150 ms after the Note On's: the thread is never held.
TEST_F(SequencerTest, EachStepSendsNoteOnLetsEventsRunThenSendsNoteOffTimedForTheHoldsEnd) {
    learnExample();
    rig.take();
    rig.platform.log.clear();
    select("oRun");
    Messages atFirstPoint;
    rig.platform.whenEventsRun([&] { atFirstPoint = rig.sent(); });
    const auto start = rig.platform.now;
    tick();
    EXPECT_EQ(atFirstPoint, (Messages{{On, 60, 64}}));
    EXPECT_EQ(rig.port.dues, (std::vector<MidiClock::time_point>{start, start + milliseconds(150)}));
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.platform.log, (std::vector<std::string>{"events", "events"}));
    EXPECT_EQ(rig.platform.now, start);

    tick(15 + 15); // step 3 is a rest: silent, and just as long
    EXPECT_EQ(rig.sent(), (Messages{{On, 62, 64}, {Off, 62, 64}}));
    EXPECT_EQ(rig.port.dues, (std::vector<MidiClock::time_point>{start, start + milliseconds(150)}));
    EXPECT_TRUE(rig.platform.sleeps.empty());
    EXPECT_EQ(stepsPlayed(), 3);
}

TEST_F(SequencerTest, LearningGoesOnFromTheCurrentStep) {
    learn({1, 2, 3, 4});
    select("oIdle");
    EXPECT_EQ(seq().SeqStep(), 5);
    learn({5, 6, 7, 8});
    EXPECT_EQ(seq().SeqMode(), Mode::Idle);
    EXPECT_EQ(shown(), "1");
    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ(seq().SeqNotes(s), s);
}

TEST_F(SequencerTest, SpeedSetsTheTicksPerStep) {
    struct Case {
        int speed;
        int ticksPerStep;
    };
    for (const Case c : {Case{0, 20}, Case{5, 15}, Case{19, 1}, Case{20, 1}}) {
        Rig fresh;
        fresh.panel.slider("sSeqSpeed").userMove(c.speed, SliderInput::Mouse);
        fresh.panel.option("oRun").userClick();
        std::vector<int> playedOnTick;
        for (int t = 1; t <= 3 * c.ticksPerStep + 1; ++t) {
            const auto before = fresh.platform.eventRuns;
            fresh.panel.timer().tick();
            if (fresh.platform.eventRuns != before) playedOnTick.push_back(t);
        }
        const std::vector<int> expected{1, 1 + c.ticksPerStep, 1 + 2 * c.ticksPerStep, 1 + 3 * c.ticksPerStep};
        EXPECT_EQ(playedOnTick, expected) << "speed " << c.speed;
    }
}

TEST_F(SequencerTest, SpeedChangeWaitsForTheCountdownInProgress) {
    setSpeed(0);
    select("oRun");
    tick(); // plays, and 20 ticks to go
    setSpeed(20);
    tick(19);
    EXPECT_EQ(stepsPlayed(), 1);
    tick();
    EXPECT_EQ(stepsPlayed(), 2);
    tick(3);
    EXPECT_EQ(stepsPlayed(), 5);
}

TEST_F(SequencerTest, LeavingRunKeepsTheCountdownAndTheStep) {
    select("oRun");
    tick(1 + 15 + 15); // steps 1 to 3
    tick(5);           // 10 ticks left
    select("oLearn");
    EXPECT_EQ(shown(), "3");
    EXPECT_EQ(seq().SeqStep(), 4);
    tick(50); // no countdown outside Run
    select("oRun");
    tick(9);
    EXPECT_EQ(stepsPlayed(), 3);
    tick();
    EXPECT_EQ(stepsPlayed(), 4);
    EXPECT_EQ(shown(), "4");
}

TEST_F(SequencerTest, IdleSelectedInsideAStepLetsItFinish) {
    learnExample();
    rig.take();
    select("oRun");
    rig.platform.whenEventsRun([&] { select("oIdle"); });
    tick();
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    EXPECT_EQ(seq().SeqStep(), 2);
    tick(100);
    EXPECT_EQ(stepsPlayed(), 1);
}

// The Note Off carries the step's Note On number, whatever the handlers that run inside the step
// change; otherwise the note would sound for good.
TEST_F(SequencerTest, OffsetChangeAndLearningInsideAStepLeaveItsNoteOffMatchingItsNoteOn) {
    learnExample();
    rig.take();
    select("oRun");
    rig.platform.whenEventsRun([&] {
        rig.panel.textBox("tNoteOffset").setText("50");
        learn({5}); // relearns step 1 and moves the sequencer on to step 2
    });
    tick();
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {On, 55, 64}, {Off, 55, 64}, {Off, 60, 64}}));
    EXPECT_EQ(seq().SeqNotes(1), 5);
    EXPECT_EQ(shown(), "2");
    EXPECT_EQ(seq().SeqStep(), 3); // the learn step's move, then the step's own advance

    // A step that sounded nothing turns nothing off, even when it was learned meanwhile.
    select("oRun");
    rig.platform.whenEventsRun([&] { learn({24}); });
    tick(15);                                                       // step 3, a rest
    EXPECT_EQ(rig.take(), (Messages{{On, 74, 64}, {Off, 74, 64}})); // the key's own note only
    EXPECT_EQ(seq().SeqNotes(3), 24);
}

TEST_F(SequencerTest, EndeInsideAStepEndsAtOnceWithoutTheRestOfTheStep) {
    learnExample();
    rig.take();
    select("oRun");
    rig.platform.whenEventsRun([&] { rig.panel.button("kEnde").userClick(); });
    EXPECT_TRUE(EndsTheApplication([&] { tick(); }));
    // "Ende" ends the step's note itself; the rest of the step, its own Note Off too, never runs.
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    EXPECT_TRUE(rig.platform.sleeps.empty());
    EXPECT_EQ(seq().SeqStep(), 1);
}

TEST_F(SequencerTest, OutOfRangeStepsSendNothing) {
    learnExample();
    rig.take();
    rig.panel.textBox("tNoteOffset").setText("-12"); // step 4 (the lowest key) would be -12
    select("oRun");
    tick(1 + 3 * 15);
    rig.panel.textBox("tNoteOffset").setText("56"); // step 8 (72) would be 128
    tick(4 * 15);
    EXPECT_EQ(stepsPlayed(), 8);
    EXPECT_EQ(rig.take(), (Messages{{On, 0, 64},
                                    {Off, 0, 64},
                                    {On, 2, 64},
                                    {Off, 2, 64},
                                    {On, 80, 64},
                                    {Off, 80, 64},
                                    {On, 68, 64},
                                    {Off, 68, 64},
                                    {On, 63, 64},
                                    {Off, 63, 64}}));
}

// The ticks of the timer, on the fake platform's clock: the hold moves it on to the hold's end.
struct ScheduleTest : SequencerTest {
    TickSchedule::Clock::time_point now() const { return rig.platform.now; }
    void advance(TickSchedule::Clock::duration by) { rig.platform.advance(by); }
    // Wakes the schedule at each tick's due time for `length`, as the clock does; outside
    // that, and while the timer is not running, the time just passes.
    void runFor(milliseconds length) {
        const auto until = now() + length;
        while (schedule.running() && schedule.nextDue() <= until) {
            advance(std::max(schedule.nextDue() - now(), TickSchedule::Clock::duration::zero()));
            schedule.wake();
        }
        advance(std::max(until - now(), TickSchedule::Clock::duration::zero()));
    }
    // Each step's start, from the step display.
    void recordSteps() {
        display = rig.panel.label("lStep").observe([this] { stepTimes.push_back(now()); });
    }
    std::vector<double> periodsMs() const {
        std::vector<double> periods;
        for (std::size_t i = 1; i < stepTimes.size(); ++i)
            periods.push_back(Ms(stepTimes[i] - stepTimes[i - 1]));
        return periods;
    }

    TickSchedule schedule{rig.panel.timer(), [this] { return now(); }};
    std::vector<TickSchedule::Clock::time_point> stepTimes;
    ViewConnection display;
};

TEST_F(ScheduleTest, TickHandlerIsNotEnteredAgainFromItsOwnPendingEventPoints) {
    select("oRun");
    schedule.start();
    const auto t0 = now();
    int nestedWakes = 0;
    std::function<void()> wakeInside = [&] {
        ++nestedWakes;
        advance(milliseconds(30)); // a tick has fallen due by now
        schedule.wake();
        rig.platform.whenEventsRun(wakeInside);
    };
    rig.platform.whenEventsRun(wakeInside);
    advance(milliseconds(20));
    schedule.wake();
    EXPECT_EQ(nestedWakes, 2);
    EXPECT_EQ(stepsPlayed(), 1);
    EXPECT_EQ(seq().TickCount(), 15);
    // The step began at 20 ms and its hold ends at 170 ms; the handler returned at 80 ms, after
    // its pending events. The hold's ticks count as one, due at its end; the ticks after it keep
    // to the grid from there. The 14 that only count down wake nobody: the next wake is the next
    // step's, and the ones that fell due meanwhile are counted whenever the countdown is asked for.
    EXPECT_EQ(now(), t0 + milliseconds(80));
    EXPECT_EQ(schedule.nextDue(), t0 + milliseconds(170 + 14 * 20));
    rig.platform.queued.clear();
    advance(milliseconds(120));
    schedule.wake(); // not due yet
    EXPECT_EQ(seq().TickCount(), 15);
    rig.panel.timer().countDueTicks();
    EXPECT_EQ(seq().TickCount(), 13); // the ticks at 170 and 190 ms
    advance(milliseconds(100));
    rig.panel.timer().countDueTicks();
    EXPECT_EQ(seq().TickCount(), 8);
    EXPECT_EQ(schedule.nextDue(), t0 + milliseconds(450));

    // A wake held up past the next step still counts every tick and plays the step on its grid.
    advance(milliseconds(200));
    schedule.wake();
    EXPECT_EQ(stepsPlayed(), 2);
    // Its hold ends 150 ms after 450 ms, its due time: the next tick falls due then.
    EXPECT_EQ(schedule.nextDue(), t0 + milliseconds(600 + 14 * 20));
    EXPECT_EQ(seq().TickCount(), 15);
}

// The note lasts 150 ms from its Note On, whatever time the pending events after the Note On
// take; the thread is held by those events alone, never for the note.
TEST_F(SequencerTest, HoldEndsOneHundredFiftyMillisecondsAfterTheNoteOn) {
    learn({12, 12, 12, 12, 12, 12, 12, 12});
    rig.take();
    select("oRun");
    bool first = true;
    for (const int eventsMs : {0, 1, 40, 150, 200}) {
        tick(first ? 0 : 14); // up to the tick before the step
        first = false;
        const auto noteOn = rig.platform.now;
        rig.platform.whenEventsRun([&] { rig.platform.advance(milliseconds(eventsMs)); });
        tick();
        EXPECT_EQ(rig.platform.now - noteOn, milliseconds(eventsMs)) << eventsMs << " ms of events";
        EXPECT_EQ(rig.port.dues, (std::vector<MidiClock::time_point>{noteOn, noteOn + milliseconds(150)}))
            << eventsMs << " ms of events";
        EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    }
    EXPECT_TRUE(rig.platform.sleeps.empty());
}

TEST_F(ScheduleTest, StepsComeAtTheHoldPlusTheRemainingTicks) {
    struct Case {
        int speed;
        double periodMs;
    };
    for (const Case c : {Case{5, 430}, Case{0, 530}, Case{19, 150}, Case{20, 150}}) {
        setSpeed(c.speed);
        stepTimes.clear();
        recordSteps();
        select("oRun");
        schedule.start();
        runFor(milliseconds(10 * 530));
        select("oIdle");
        const auto periods = periodsMs();
        ASSERT_GE(periods.size(), 9u) << "speed " << c.speed;
        for (double p : periods)
            EXPECT_DOUBLE_EQ(p, c.periodMs) << "speed " << c.speed;
    }
}

// A run with every step sounding, on a schedule of its own, woken by the test as a clock would:
// each wake `lateMs` after the tick's due time, and each of the step's two pending-events points
// taking the time given.
struct GridRun {
    GridRun(int speed, int afterNoteOnMs, int afterNoteOffMs, int lateMs = 0) : late(lateMs) {
        rig.panel.option("oLearn").userClick();
        auto& keys = rig.panel.buttonArray("kKey");
        for (int o = 1; o <= 8; ++o) {
            keys.userMouseDown(1000 + o);
            keys.userMouseUp(1000 + o);
        }
        rig.port.clear();
        rig.panel.slider("sSeqSpeed").userMove(speed, SliderInput::Mouse);
        rig.panel.option("oRun").userClick();
        start = rig.platform.now;
        clock.start();
        events = [=, this, afterNoteOn = true]() mutable {
            rig.platform.advance(milliseconds(afterNoteOn ? afterNoteOnMs : afterNoteOffMs));
            afterNoteOn = !afterNoteOn;
            rig.platform.whenEventsRun(events);
        };
        rig.platform.whenEventsRun(events);
    }
    // Runs until `steps` Note Ons went out.
    void play(std::size_t steps) {
        while (dues(On).size() < steps) {
            rig.platform.now = std::max(rig.platform.now, clock.nextDue() + milliseconds(late));
            clock.wake();
        }
    }
    // When the messages of this kind were due, in milliseconds from the run's start.
    std::vector<double> dues(int status) const {
        std::vector<double> at;
        const auto messages = rig.port.messages();
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i].status == status) at.push_back(Ms(rig.port.dues[i] - start));
        return at;
    }

    Rig rig;
    TickSchedule clock{rig.panel.timer(), [this] { return rig.platform.now; }};
    TickSchedule::Clock::time_point start;
    int late;
    std::function<void()> events;
};

// The n-th step of a run falls at the run's start plus n step periods, whatever the window does
// in between: a late tick, pending events that take longer than a tick or than the hold, a step
// that runs past the next one's due time. Each note is due off 150 ms after it is due on.
TEST(SequencerGrid, StepsKeepToTheGridOfTheRun) {
    struct Case {
        int speed;
        int afterNoteOnMs, afterNoteOffMs, lateMs;
        double periodMs;
    };
    for (const Case c : {Case{5, 3, 7, 0, 430}, Case{0, 3, 7, 0, 530}, Case{5, 160, 7, 0, 430}, Case{5, 3, 25, 0, 430},
                         Case{5, 3, 300, 0, 430}, Case{19, 3, 7, 0, 150}, Case{20, 0, 140, 0, 150},
                         Case{5, 0, 0, 5, 430}, Case{19, 0, 0, 3, 150}}) {
        GridRun run(c.speed, c.afterNoteOnMs, c.afterNoteOffMs, c.lateMs);
        run.play(12);
        const auto ons = run.dues(On), offs = run.dues(Off);
        ASSERT_GE(ons.size(), 12u);
        const std::string where = "speed " + std::to_string(c.speed) + ", events " + std::to_string(c.afterNoteOnMs) +
                                  " and " + std::to_string(c.afterNoteOffMs) + " ms, ticks " +
                                  std::to_string(c.lateMs) + " ms late";
        for (std::size_t n = 0; n < ons.size(); ++n) {
            EXPECT_DOUBLE_EQ(ons[n], 20 + n * c.periodMs) << where << ", step " << n + 1;
            if (n < offs.size()) {
                EXPECT_DOUBLE_EQ(offs[n], ons[n] + 150) << where << ", step " << n + 1;
            }
        }
    }
}

// A step that comes so late that its hold would be over already (the window was held up for
// longer than the hold) is played from then, with its full note, and the grid goes on from it.
TEST(SequencerGrid, StepLateByMoreThanItsHoldMovesTheGrid) {
    GridRun run(5, 0, 0);
    run.rig.platform.queued.clear();
    bool heldUp = false;
    run.rig.platform.whenEventsRun([&] {
        run.rig.platform.whenEventsRun([&] {
            run.rig.platform.advance(milliseconds(750)); // after step 1's Note Off
            heldUp = true;
        });
    });
    run.play(3);
    ASSERT_TRUE(heldUp);
    const double heldUntil = 20 + 750;
    EXPECT_EQ(run.dues(On), (std::vector<double>{20, heldUntil, heldUntil + 430}));
    EXPECT_EQ(run.dues(Off), (std::vector<double>{170, heldUntil + 150, heldUntil + 430 + 150}));
}

// The step's notes are timed; a message sent inside the step goes out at once and before the
// step's Note Off.
TEST_F(SequencerTest, MessagesSentInsideAStepGoOutAtOnceBeforeItsNoteOff) {
    learnExample();
    rig.take();
    select("oRun");
    rig.platform.advance(milliseconds(1000));
    rig.platform.whenEventsRun([&] { play({24}); });
    const auto due = rig.platform.now;
    tick();
    EXPECT_EQ(rig.sent(), (Messages{{On, 60, 64}, {On, 72, 64}, {Off, 72, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.port.dues, (std::vector<MidiClock::time_point>{due, {}, {}, due + milliseconds(150)}));
}

// The user plays the step's note during its hold (after the step handed its Note Off over): the
// step's Note Off ends the step's note as the user's begins, never the user's, on the wire as in
// the panel's record of what sounds, which Ende ends.
TEST_F(SequencerTest, AUsersNoteOfTheStepsNumberDuringItsHoldOutlivesTheStep) {
    learnExample();
    rig.take();
    select("oRun");
    // What the JACK output writes of what the panel sent, in cycles that begin at `at`.
    CycleQueue queue(16);
    std::size_t handed = 0;
    std::vector<int> wire;
    const auto cycle = [&](MidiClock::time_point at) {
        for (; handed < rig.port.sent.size(); ++handed) {
            const auto m = Unpack(rig.port.sent[handed]);
            const auto due = rig.port.dues[handed];
            ASSERT_TRUE(queue.take({due == MidiClock::time_point{} ? kDueAtOnce : due.time_since_epoch().count(),
                                    3,
                                    {std::uint8_t(m.status), std::uint8_t(m.byte1), std::uint8_t(m.byte2)}}));
        }
        queue.writeCycle(
            [&] {
                return JackCycle{at.time_since_epoch().count(), 2'666'666, 128};
            },
            [&](std::uint32_t, const QueuedMessage& m) {
                wire.push_back(m.bytes[0]);
                return true;
            });
    };
    rig.platform.advance(milliseconds(1000));
    const auto step = rig.platform.now;
    tick(); // step 1: note 60 for 150 ms
    cycle(step + milliseconds(10));
    rig.platform.advance(milliseconds(50));
    auto& keys = rig.panel.buttonArray("kKey");
    keys.userMouseDown(1012); // the step's note
    cycle(step + milliseconds(60));
    cycle(step + milliseconds(200));
    EXPECT_EQ(wire, (std::vector<int>{On, Off, On}));
    auto& notes = rig.tambrel.keyboard.sounding;
    notes.showDue(step + milliseconds(200));
    EXPECT_TRUE(notes.sounding(60));
    EXPECT_EQ(rig.tambrel.OwnSoundingNotes(), std::vector<int>{60});
    keys.userMouseUp(1012);
    EXPECT_FALSE(notes.sounding(60));
    EXPECT_EQ(rig.take().back(), (ShortMessage{Off, 60, 64}));
}

// Outside Run a tick does nothing, so the timer runs only in Run and until a step under way ends;
// the countdown goes on where it stopped.
TEST_F(ScheduleTest, TimerRunsExactlyWhileRunIsSelectedOrAStepIsUnderWay) {
    int ticks = 0;
    auto& timer = rig.panel.timer();
    timer.OnTimer = [&, sequencerTick = timer.OnTimer] {
        ++ticks;
        sequencerTick();
    };
    schedule.start();
    EXPECT_FALSE(schedule.running());
    runFor(milliseconds(1000));
    select("oLearn");
    runFor(milliseconds(1000));
    EXPECT_EQ(ticks, 0);

    recordSteps();
    select("oRun");
    EXPECT_TRUE(schedule.running());
    EXPECT_EQ(schedule.nextDue(), now() + milliseconds(20)); // the first tick, which plays at once
    runFor(milliseconds(20 + 430 + 150 + 4 * 20));           // two steps and five ticks after the second
    EXPECT_EQ(stepsPlayed(), 2);
    select("oIdle");
    EXPECT_EQ(seq().TickCount(), 10);
    EXPECT_FALSE(schedule.running());
    runFor(milliseconds(1000));
    const int ticksInRun = ticks;
    select("oRun");
    const auto back = now();
    runFor(milliseconds(400));
    ASSERT_EQ(stepsPlayed(), 3);
    EXPECT_EQ(stepTimes.back(), back + milliseconds(10 * 20)); // after the ten ticks that were left
    rig.panel.timer().countDueTicks();
    EXPECT_EQ(ticks - ticksInRun, 10 + 3);

    // Leaving Run inside a step: the timer runs until the step has ended, then stops.
    bool runningInsideStep = false;
    rig.platform.whenEventsRun([&] {
        select("oIdle");
        rig.platform.whenEventsRun([&] { runningInsideStep = schedule.running(); });
    });
    runFor(milliseconds(500));
    EXPECT_EQ(stepsPlayed(), 4);
    EXPECT_TRUE(runningInsideStep);
    EXPECT_FALSE(schedule.running());
    const int ticksWhenStopped = ticks;
    runFor(milliseconds(1000));
    EXPECT_EQ(ticks, ticksWhenStopped);

    // Leaving Run and coming back inside one step keeps the ticks' phase.
    select("oRun");
    runFor(milliseconds(14 * 20));
    rig.platform.whenEventsRun([&] {
        select("oLearn");
        rig.platform.whenEventsRun([&] { select("oRun"); });
    });
    const auto stepStart = now() + milliseconds(20);
    runFor(milliseconds(20));
    EXPECT_EQ(stepsPlayed(), 5);
    EXPECT_TRUE(schedule.running());
    EXPECT_EQ(schedule.nextDue(), stepStart + milliseconds(150 + 14 * 20));
}

} // namespace
} // namespace tambrel::testing
