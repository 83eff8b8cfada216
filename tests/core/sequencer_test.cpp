#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "performance/TickSchedule.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

using std::chrono::milliseconds;
using Mode = Sequencer::Mode;

constexpr int On = 144;
constexpr int Off = 128;
constexpr int kRest = -1000; // the rest key's offset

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
    int stepsPlayed() const { return static_cast<int>(rig.platform.sleeps.size()); }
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
    EXPECT_EQ(stepsPlayed(), 8); // silent steps hold the thread too
    Messages expected;
    for (int note : {60, 62, 48, 72, 60, 55, 120}) {
        expected.push_back({On, note, 64});
        expected.push_back({Off, note, 64});
    }
    EXPECT_EQ(rig.take(), expected);
    EXPECT_EQ(seq().SeqStep(), 1);
}

TEST_F(SequencerTest, EachStepSendsNoteOnLetsEventsRunHoldsThenSendsNoteOff) {
    learnExample();
    rig.take();
    rig.platform.log.clear();
    select("oRun");
    Messages atFirstPoint;
    rig.platform.whenEventsRun([&] { atFirstPoint = rig.sent(); });
    tick();
    EXPECT_EQ(atFirstPoint, (Messages{{On, 60, 64}}));
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.platform.log, (std::vector<std::string>{"events", "sleep 150", "events"}));

    tick(15 + 15); // step 3 is a rest: silent, and just as long
    EXPECT_EQ(rig.take(), (Messages{{On, 62, 64}, {Off, 62, 64}}));
    EXPECT_EQ(rig.platform.sleeps, (std::vector<int>{150, 150, 150}));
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
            const auto before = fresh.platform.sleeps.size();
            fresh.panel.timer().tick();
            if (fresh.platform.sleeps.size() != before) playedOnTick.push_back(t);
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
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}})); // leaving sends no Note Off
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

// The ticks of the timer, on a clock of the test's own: the hold advances it by 150 ms.
struct ScheduleTest : SequencerTest {
    TickSchedule::Clock::time_point now() const {
        return t0 + advanced + milliseconds(150) * rig.platform.sleeps.size();
    }
    // Wakes the schedule at each tick's due time for `length`, as the clock does.
    void runFor(milliseconds length) {
        const auto until = now() + length;
        while (schedule.nextDue() <= until) {
            advanced += std::max(schedule.nextDue() - now(), TickSchedule::Clock::duration::zero());
            schedule.wake();
        }
    }
    // Each step's start, from the step display.
    void recordSteps() {
        display = rig.panel.label("lStep").observe([this] { stepTimes.push_back(now()); });
    }
    std::vector<double> periodsMs() const {
        std::vector<double> periods;
        for (std::size_t i = 1; i < stepTimes.size(); ++i)
            periods.push_back(std::chrono::duration<double, std::milli>(stepTimes[i] - stepTimes[i - 1]).count());
        return periods;
    }

    TickSchedule::Clock::time_point t0{};
    TickSchedule::Clock::duration advanced{};
    TickSchedule schedule{rig.panel.timer(), [this] { return now(); }};
    std::vector<TickSchedule::Clock::time_point> stepTimes;
    ViewConnection display;
};

TEST_F(ScheduleTest, TickHandlerIsNotEnteredAgainFromItsOwnPendingEventPoints) {
    select("oRun");
    schedule.start();
    int nestedWakes = 0;
    std::function<void()> wakeInside = [&] {
        ++nestedWakes;
        advanced += milliseconds(30); // a tick has fallen due by now
        schedule.wake();
        rig.platform.whenEventsRun(wakeInside);
    };
    rig.platform.whenEventsRun(wakeInside);
    advanced = milliseconds(20);
    schedule.wake();
    EXPECT_EQ(nestedWakes, 2);
    EXPECT_EQ(stepsPlayed(), 1);
    EXPECT_EQ(seq().TickCount(), 15);
    // The ticks that fell due meanwhile are one tick, due at once; the next 20 ms after it.
    EXPECT_EQ(schedule.nextDue(), now());
    rig.platform.queued.clear();
    schedule.wake();
    EXPECT_EQ(seq().TickCount(), 14);
    EXPECT_EQ(schedule.nextDue(), now() + milliseconds(20));

    // Ticks missed while the event loop was held up are one tick too.
    advanced += milliseconds(100);
    schedule.wake();
    EXPECT_EQ(seq().TickCount(), 13);
    EXPECT_EQ(schedule.nextDue(), now() + milliseconds(20));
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

} // namespace
} // namespace tambrel::testing
