#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "midi/ClockQueue.h"
#include "midi/ClockSteps.h"
#include "midi/MidiClockModel.h"
#include "midi/TransportGrid.h"
#include "performance/MidiClockFollower.h"
#include "performance/StepTexts.h"
#include "performance/TransportFollower.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

using std::chrono::milliseconds;
using Kind = TransportGrid::Placement::Kind;

constexpr int On = 144;
constexpr int Off = 128;
constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 128;

// A cycle of a transport that rolls at `bpm` from the song's start: `cycle` cycles in.
TransportCycle Rolling(double bpm, std::uint64_t cycle, double beatsAtZero = 0) {
    const std::uint64_t frame = cycle * kFrames;
    TransportCycle c;
    c.rolling = c.bbt = true;
    c.beats = beatsAtZero + static_cast<double>(frame) / kRate * bpm / 60.0;
    c.bpm = bpm;
    c.beatsPerBar = 4;
    c.frameRate = kRate;
    c.frame = frame;
    c.frames = kFrames;
    return c;
}

GridPoint Start(std::int64_t step, std::uint8_t perBeat = 2, std::uint32_t epoch = 0) {
    return {GridPoint::Kind::StepStart, perBeat, epoch, step};
}
GridPoint End(std::int64_t step, std::uint8_t perBeat = 2, std::uint32_t epoch = 0) {
    return {GridPoint::Kind::NoteEnd, perBeat, epoch, step};
}

// Runs cycles from `first` until `point` is placed (or dropped), writing it as the callback does.
struct Placed {
    std::uint64_t frame; // the transport's frame it went at
    Kind kind;
};
Placed RunUntilPlaced(TransportGrid& grid, const GridPoint& point, std::uint64_t first, double bpm) {
    for (std::uint64_t c = first; c < first + 2000; ++c) {
        grid.begin(Rolling(bpm, c));
        const auto p = grid.place(point, 0);
        if (p.kind == Kind::Wait) continue;
        if (p.kind == Kind::At) grid.written(point, p.offset);
        return {c * kFrames + p.offset, p.kind};
    }
    return {0, Kind::Wait};
}

TEST(TransportGrid, BeatsSinceTheSongsStartFromBarBeatAndTick) {
    struct Case {
        std::int32_t bar, beat;
        double tick, barStartTick;
        double beats;
    };
    for (const Case c : {Case{1, 1, 0, 0, 0}, Case{1, 3, 960, 0, 2.5}, Case{3, 2, 480, 0, 9.25},
                         // A master that tells where the bar starts: an earlier bar of 3 beats counts.
                         Case{3, 1, 0, 7 * 1920.0, 7}}) {
        EXPECT_DOUBLE_EQ(BeatsSinceStart(c.bar, c.beat, c.tick, 1920, 4, c.barStartTick), c.beats)
            << c.bar << "|" << c.beat << "|" << c.tick;
    }
}

// Rolling at 120 BPM, two steps a beat: step n starts at frame n x 12000 (250 ms); its note ends
// 7200 frames (150 ms) later, or at the next step if that comes sooner.
TEST(TransportGrid, StepsStartAtTheirGridFramesAndNotesEndAfter150msOrAtTheNextStep) {
    struct Case {
        double bpm;
        std::uint8_t perBeat;
        std::int64_t step;
        std::uint64_t onFrame, offFrame;
    };
    for (const Case c : {Case{120, 2, 3, 36000, 43200}, Case{120, 1, 1, 24000, 31200}, Case{120, 4, 5, 30000, 36000},
                         Case{90, 2, 1, 16000, 23200}}) {
        TransportGrid grid;
        const auto on = RunUntilPlaced(grid, Start(c.step, c.perBeat), 0, c.bpm);
        EXPECT_EQ(on.kind, Kind::At);
        EXPECT_EQ(on.frame, c.onFrame) << c.bpm << " BPM, " << int{c.perBeat} << " a beat";
        const auto off = RunUntilPlaced(grid, End(c.step, c.perBeat), on.frame / kFrames + 1, c.bpm);
        EXPECT_EQ(off.frame, c.offFrame) << c.bpm << " BPM, " << int{c.perBeat} << " a beat";
    }
}

TEST(TransportGrid, AStopOrARelocationDropsTheStepsHandedOverBeforeItAndEndsTheNoteAtOnce) {
    struct Case {
        const char* what;
        TransportCycle after; // the cycle after the one the note began in
    };
    TransportCycle stopped = Rolling(120, 101);
    stopped.rolling = false;
    stopped.frame = 100 * kFrames + kFrames;
    TransportCycle relocated = Rolling(120, 500);
    TransportCycle masterGone = Rolling(120, 101);
    masterGone.bbt = false;
    for (const Case& c :
         {Case{"stopped", stopped}, Case{"relocated", relocated}, Case{"the master went", masterGone}}) {
        TransportGrid grid;
        grid.begin(Rolling(120, 99));
        // Step 1 begins at frame 12000, in cycle 93: it is under way.
        grid.begin(Rolling(120, 100));
        const auto late = grid.place(Start(1), 0);
        ASSERT_EQ(late.kind, Kind::At) << c.what; // a little late, at once
        grid.written(Start(1), late.offset);
        grid.begin(c.after);
        EXPECT_EQ(grid.epoch(), 1u) << c.what;
        const auto end = grid.place(End(1), 5);
        EXPECT_EQ(end.kind, Kind::At) << c.what;
        EXPECT_EQ(end.offset, 5u) << c.what; // at once, after what this cycle wrote before it
        grid.written(End(1), end.offset);
        EXPECT_EQ(grid.place(Start(2, 2, 0), 0).kind, Kind::Drop) << c.what;
        // What the sender hands over once it saw the jump goes on the grid again.
        if (c.after.rolling && c.after.bbt) {
            EXPECT_NE(grid.place(Start(2001, 2, 1), 0).kind, Kind::Drop) << c.what;
        }
    }
}

// A busy machine: the server leaves the client out of a few cycles; the transport rolled on, and
// the note under way keeps its length.
TEST(TransportGrid, CyclesLeftOutAreNoRelocation) {
    TransportGrid grid;
    grid.begin(Rolling(120, 93)); // step 1 starts at frame 12000, in cycle 93
    const auto on = grid.place(Start(1), 0);
    ASSERT_EQ(on.kind, Kind::At);
    grid.written(Start(1), on.offset);
    grid.begin(Rolling(120, 97)); // cycles 94 to 96 left out
    EXPECT_EQ(grid.epoch(), 0u);
    EXPECT_EQ(grid.place(End(1), 0).kind, Kind::Wait);
    grid.begin(Rolling(120, 97 + 48000 / kFrames)); // a second further: relocated
    EXPECT_EQ(grid.epoch(), 1u);
}

TEST(TransportGrid, ALateStepPlaysAtOnceWhileTheTransportIsInsideItAndNeverAfter) {
    TransportGrid grid;
    grid.begin(Rolling(120, 100)); // frame 12800: 16.7 ms into step 1
    EXPECT_EQ(grid.place(Start(1), 3).kind, Kind::At);
    EXPECT_EQ(grid.place(Start(1), 3).offset, 3u);
    grid.begin(Rolling(120, 200)); // frame 25600: inside step 2
    EXPECT_EQ(grid.place(Start(1), 0).kind, Kind::Drop);
    // A Note Off whose Note On was never written is never sent.
    EXPECT_EQ(grid.place(End(1), 0).kind, Kind::Drop);
}

// A tempo change takes effect from the position the master gives: a step not begun yet starts where
// the new tempo puts its beat.
TEST(TransportGrid, ATempoChangeMovesTheStepsNotBegunYet) {
    TransportGrid grid;
    // Up to frame 12800 at 120 BPM, then 150 BPM: beat 0.5333 there, step 2 (beat 1) 0.4667 beats
    // later, 0.18667 s = 8960 frames.
    grid.begin(Rolling(120, 100));
    const double beats = grid.cycle().beats;
    std::uint64_t frame = 0;
    for (std::uint64_t c = 101; c < 400 && !frame; ++c) {
        TransportCycle cycle = Rolling(150, 0);
        cycle.frame = c * kFrames;
        cycle.beats = beats + static_cast<double>(cycle.frame - 100 * kFrames) / kRate * 150 / 60.0;
        grid.begin(cycle);
        const auto p = grid.place(Start(2), 0);
        if (p.kind == Kind::At) frame = cycle.frame + p.offset;
    }
    EXPECT_EQ(grid.epoch(), 0u);
    EXPECT_EQ(frame, 100u * kFrames + 8960u);
}

// The transport as the follower reads it: a timebase master at `bpm`, `beats` in at the moment
// `at` of the steady clock.
struct FakeTransport {
    std::optional<TransportState> state;
    void roll(double bpm, double beats, MidiClock::time_point at, bool rolling = true) {
        TransportCycle cycle = Rolling(bpm, 0, beats);
        cycle.rolling = rolling;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
        state = TransportState{cycle, ns}; // one epoch: the fake never relocates
    }
    TransportFollower follower{[this] { return state; }};
};

const auto T0 = MidiClock::time_point(std::chrono::seconds(100));

TEST(TransportFollower, HandsOverEachStepOnceAheadOfItsMomentNumberedFromTheSongsStart) {
    FakeTransport transport;
    transport.roll(120, 1.9, T0); // step 4 (beat 2) at 50 ms
    auto& f = transport.follower;
    EXPECT_TRUE(f.leads());
    EXPECT_FALSE(f.stepDue(T0, T0 + milliseconds(49), 2)); // not within reach yet
    const auto step = f.stepDue(T0, T0 + milliseconds(50), 2);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->position, 4);
    EXPECT_EQ(step->due, T0 + milliseconds(50));
    EXPECT_EQ(step->noteEnd, T0 + milliseconds(200));
    EXPECT_EQ(step->start, Start(4));
    EXPECT_EQ(step->end, End(4));
    EXPECT_FALSE(f.stepDue(T0, T0 + milliseconds(299), 2)); // each step once: step 5 is at 300 ms
    const auto next = f.stepDue(T0 + milliseconds(280), T0 + milliseconds(320), 2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->position, 5);

    // Four steps a beat at 150 BPM: a step every 100 ms, its note ends at the next.
    transport.roll(150, 8.1, T0);
    transport.state->epoch = 1;
    const auto quick = f.stepDue(T0, T0 + milliseconds(100), 4);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->position, 33); // beat 8.25
    EXPECT_EQ(quick->noteEnd, quick->due + milliseconds(100));
}

TEST(TransportFollower, AStoppedTransportGivesNoStepsAndARelocationCountsAfresh) {
    FakeTransport transport;
    auto& f = transport.follower;
    transport.roll(120, 4.0, T0, false);
    EXPECT_TRUE(f.leads());
    EXPECT_FALSE(f.stepDue(T0, T0 + milliseconds(500), 2));

    transport.roll(120, 4.0, T0);
    const auto first = f.stepDue(T0, T0 + milliseconds(30), 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->position, 8); // on the step the transport starts at, even a moment late
    EXPECT_EQ(first->due, T0);

    // Back to an earlier beat: the steps count from there, in phase with the bars.
    transport.roll(120, 1.0, T0 + milliseconds(100));
    transport.state->epoch = 1;
    const auto back = f.stepDue(T0 + milliseconds(100), T0 + milliseconds(130), 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position, 2);
    EXPECT_EQ(back->start.epoch, 1u);
}

// While the sequencer runs on the transport, a start waits until the step it starts on has been
// handed over, so that that step's Note On is on its frame too.
TEST(TransportFollower, AStartWaitsForTheStepItStartsOnWhileTheSequencerRunsOnIt) {
    std::vector<std::string> told;
    std::optional<TransportState> state;
    TransportFollower f([&] { return state; },
                        {[&](bool hold) { told.push_back(hold ? "hold" : "let go"); },
                         [&](std::uint32_t epoch) { told.push_back("ready " + std::to_string(epoch)); }});
    f.setWanted(true);
    f.setWanted(true);
    TransportCycle cycle = Rolling(120, 0, 3.0);
    cycle.rolling = false;
    cycle.starting = true;
    state = TransportState{cycle, 0, 4};
    const auto step = f.stepDue(T0, T0 + milliseconds(45), 2);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->position, 6); // beat 3, where it stands
    EXPECT_EQ(step->start, Start(6, 2, 4));
    f.handedOver(*step);
    EXPECT_FALSE(f.stepDue(T0, T0 + milliseconds(45), 2)); // once
    f.setWanted(false);
    EXPECT_EQ(told, (std::vector<std::string>{"hold", "ready 4", "let go"}));
}

TEST(TransportFollower, TellsWhatItFollowsOrWhatIsMissing) {
    FakeTransport transport;
    auto& f = transport.follower;
    EXPECT_FALSE(f.leads());
    EXPECT_EQ(f.describe(2), "JACK transport: not available (the MIDI output is not on JACK)");
    transport.roll(120, 0, T0);
    transport.state->cycle.bbt = false;
    EXPECT_FALSE(f.leads());
    EXPECT_EQ(f.describe(2), "JACK transport: no timebase master");
    transport.state->cycle.bbt = true;
    EXPECT_EQ(f.describe(2), "following JACK transport: 120.0 BPM, 2 steps a beat");
    EXPECT_EQ(f.describe(1), "following JACK transport: 120.0 BPM, 1 step a beat");
}

// A followed clock of the test's: the steps it is given, one each time one is due.
struct ScriptedClock final : FollowedClock {
    bool leads() override { return leading; }
    std::optional<FollowedStep> stepDue(MidiClock::time_point, MidiClock::time_point, int perBeat) override {
        askedPerBeat = perBeat;
        if (steps.empty()) return std::nullopt;
        const auto step = steps.front();
        steps.erase(steps.begin());
        return step;
    }
    std::string describe(int) override { return "following the test"; }

    bool leading = true;
    std::vector<FollowedStep> steps;
    int askedPerBeat = 0;
};

FollowedStep StepAt(std::int64_t position, int dueMs) {
    const auto due = T0 + milliseconds(dueMs);
    return {position, due, due + milliseconds(150), Start(position), End(position)};
}

struct FollowingTest : ::testing::Test {
    FollowingTest() {
        rig.panel.option("oLearn").userClick();
        for (int o : {12, 14, -1000, 0, 24, 12, 7, 72}) {
            auto& keys = rig.panel.buttonArray("kKey");
            const int index = o < 0 ? 0 : 1000 + o;
            keys.userMouseDown(index);
            keys.userMouseUp(index);
        }
        rig.port.clear();
        seq().followClock(ClockSource::JackTransport, &clock);
    }
    Sequencer& seq() { return rig.tambrel.sequencer; }

    Rig rig;
    ScriptedClock clock;
};

TEST_F(FollowingTest, StepsPlayWhereTheClockPutsThemWithTheirNotesOnItsGrid) {
    seq().setStepsPerBeat(4);
    rig.panel.option("oRun").userClick();
    clock.steps = {StepAt(9, 40), StepAt(12, 290), StepAt(-3, 540)};
    std::vector<std::string> shown;
    for (int tick = 0; tick < 5; ++tick) {
        rig.panel.timer().tick();
        shown.push_back(rig.panel.label("lStep").Caption());
    }
    EXPECT_EQ(clock.askedPerBeat, 4);
    // Positions 9, 12 and -3 are steps 2, 5 and 6 of the sequence.
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "5", "6", "6", "6"}));
    EXPECT_EQ(rig.sent(),
              (Messages{{On, 62, 64}, {Off, 62, 64}, {On, 72, 64}, {Off, 72, 64}, {On, 60, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.port.grids, (std::vector<GridPoint>{Start(9), End(9), Start(12), End(12), Start(-3), End(-3)}));
    EXPECT_EQ(rig.port.dues[0], T0 + milliseconds(40));
    EXPECT_EQ(rig.port.dues[1], T0 + milliseconds(190));
    EXPECT_EQ(seq().TickCount(), 0); // the own countdown stands meanwhile
}

TEST_F(FollowingTest, AClockThatDoesNotLeadLeavesTheOwnSpeedAndOutsideRunNothingPlays) {
    clock.steps = {StepAt(1, 0)};
    for (int tick = 0; tick < 20; ++tick)
        rig.panel.timer().tick();
    EXPECT_TRUE(rig.sent().empty()); // Idle

    clock.leading = false;
    rig.panel.option("oRun").userClick();
    rig.panel.timer().tick(); // the own speed's first tick plays step 1 at once
    EXPECT_EQ(rig.sent(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.port.grids, (std::vector<GridPoint>{{}, {}}));
    EXPECT_EQ(clock.steps.size(), 1u);
    EXPECT_EQ(seq().TickCount(), 15);
}

TEST(StepTexts, TheOwnSpeedsStepAndTempo) {
    struct Case {
        int reload, perBeat;
        const char* text;
    };
    for (const Case c :
         {Case{15, 2, "430 ms a step (69.8 BPM in eighths)"}, Case{0, 2, "150 ms a step (200.0 BPM in eighths)"},
          Case{20, 1, "530 ms a step (113.2 BPM in quarters)"}, Case{1, 4, "150 ms a step (100.0 BPM in sixteenths)"}})
        EXPECT_EQ(OwnSpeedText(c.reload, c.perBeat), c.text);
}

TEST(StepTexts, TheSpeedTipTellsTheClockFollowedOrTheOwnSpeedKeptMeanwhile) {
    Rig rig;
    auto& seq = rig.tambrel.sequencer;
    EXPECT_EQ(SpeedTip(seq), "430 ms a step (69.8 BPM in eighths)");
    FakeTransport transport;
    seq.followClock(ClockSource::JackTransport, &transport.follower);
    EXPECT_EQ(SpeedTip(seq), "JACK transport: not available (the MIDI output is not on JACK)\nown speed meanwhile: 430 "
                             "ms a step (69.8 BPM in eighths)");
    transport.roll(120, 0, T0);
    EXPECT_EQ(SpeedTip(seq), "following JACK transport: 120.0 BPM, 2 steps a beat");
}

TEST(StepTexts, TheStepsWithTheirNotesAtTheNoteOffset) {
    Rig rig;
    EXPECT_EQ(StepsText(rig.tambrel.sequencer),
              "1 empty, 2 empty, 3 empty, 4 empty, 5 empty, 6 empty, 7 empty, 8 empty");
    rig.panel.option("oLearn").userClick();
    auto& keys = rig.panel.buttonArray("kKey");
    for (int index : {1012, 1016, 0, 1000}) {
        keys.userMouseDown(index);
        keys.userMouseUp(index);
    }
    EXPECT_EQ(StepsText(rig.tambrel.sequencer), "1 C4, 2 E4, 3 rest, 4 C3, 5 empty, 6 empty, 7 empty, 8 empty");
    rig.panel.textBox("tNoteOffset").setText("-12");
    EXPECT_EQ(StepsText(rig.tambrel.sequencer),
              "1 C-1, 2 E-1, 3 rest, 4 off range, 5 empty, 6 empty, 7 empty, 8 empty");
}

// A clock that sends the model its messages, one clock every `clockMs`.
struct ClockFeed {
    explicit ClockFeed(int clockMs) : interval(milliseconds(clockMs)) {}
    std::vector<MidiClockModel::Result> clocks(MidiClockModel& model, int count, int perBeat = 2) {
        std::vector<MidiClockModel::Result> results;
        for (int i = 0; i < count; ++i) {
            results.push_back(model.received(MidiClockModel::kClock, now, perBeat));
            now += interval;
        }
        return results;
    }
    // The steps among `results`: their positions.
    static std::vector<std::int64_t> Steps(const std::vector<MidiClockModel::Result>& results) {
        std::vector<std::int64_t> steps;
        for (const auto& r : results)
            if (r.change == MidiClockModel::Change::Step) steps.push_back(r.step.position);
        return steps;
    }
    milliseconds interval;
    MidiClock::time_point now = T0;
};

TEST(MidiClockModel, StartContinueStopAndSongPositionSetWhereTheStepsFall) {
    MidiClockModel model;
    ClockFeed feed(20);                                            // 125 BPM
    EXPECT_TRUE(ClockFeed::Steps(feed.clocks(model, 30)).empty()); // clocks before Start: nothing
    EXPECT_FALSE(model.running());

    EXPECT_EQ(model.received(MidiClockModel::kStart, feed.now, 2).change, MidiClockModel::Change::Started);
    const auto afterStart = feed.clocks(model, 25);
    // Two steps a beat: a step on clocks 0, 12 and 24, each at its clock's own moment.
    EXPECT_EQ(ClockFeed::Steps(afterStart), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(afterStart[12].step.at, afterStart[0].step.at + milliseconds(12 * 20));
    EXPECT_NEAR(model.beatsPerMinute(), 125.0, 1e-9);

    EXPECT_EQ(model.received(MidiClockModel::kStop, feed.now, 2).change, MidiClockModel::Change::Stopped);
    EXPECT_TRUE(ClockFeed::Steps(feed.clocks(model, 24)).empty()); // clocks go on, the steps stand
    model.received(MidiClockModel::kContinue, feed.now, 2);
    // Clock 25 was next: the step of clock 36 comes 11 clocks in.
    const auto continued = feed.clocks(model, 12);
    EXPECT_EQ(ClockFeed::Steps(continued), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(continued[11].change, MidiClockModel::Change::Step);

    // Song Position Pointer 10 (sixteenths): clock 60, the step of four steps a beat number 10.
    model.received(MidiClockModel::kStop, feed.now, 4);
    EXPECT_EQ(model.received(MidiClockModel::kSongPosition, feed.now, 4, 10).change, MidiClockModel::Change::Moved);
    EXPECT_EQ(model.clocks(), 60);
    model.received(MidiClockModel::kContinue, feed.now, 4);
    EXPECT_EQ(ClockFeed::Steps(feed.clocks(model, 7, 4)), (std::vector<std::int64_t>{10, 11}));
    // One step a beat: every 24th clock.
    model.received(MidiClockModel::kStart, feed.now, 1);
    EXPECT_EQ(ClockFeed::Steps(feed.clocks(model, 49, 1)), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST(MidiClockModel, ClocksThatStopComingForTwoSecondsStopItAsStopDoes) {
    MidiClockModel model;
    ClockFeed feed(20);
    model.received(MidiClockModel::kStart, feed.now, 2);
    feed.clocks(model, 5);
    const auto last = feed.now - feed.interval;
    EXPECT_EQ(model.idle(last + milliseconds(1999)).change, MidiClockModel::Change::None);
    EXPECT_EQ(model.idle(last + milliseconds(2000)).change, MidiClockModel::Change::Stopped);
    EXPECT_FALSE(model.running());
    EXPECT_EQ(model.idle(last + milliseconds(5000)).change, MidiClockModel::Change::None); // once
    // A Start that no clock follows stops too.
    model.received(MidiClockModel::kStart, T0 + std::chrono::seconds(10), 2);
    EXPECT_EQ(model.idle(T0 + std::chrono::seconds(12)).change, MidiClockModel::Change::Stopped);
}

// The MIDI clock's steps go out at once, as each clock that begins one comes in; a Stop, and the
// next step, end a note that still sounds.
TEST_F(FollowingTest, TheMidiClocksStepsGoOutAtTheirClocksAndAStopEndsTheNoteAtOnce) {
    MidiClockFollower midiClock;
    seq().followClock(ClockSource::MidiClock, &midiClock);
    rig.panel.option("oRun").userClick();
    // Until a clock comes in the steps stand, the own speed's too.
    for (int tick = 0; tick < 20; ++tick)
        rig.panel.timer().tick();
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(midiClock.describe(2), "MIDI clock from the input: no clock has come in");
    auto clock = [&](int n, milliseconds apart) {
        for (int i = 0; i < n; ++i) {
            rig.platform.advance(apart);
            midiClock.received(MidiClockModel::kClock, rig.platform.now);
            seq().FollowNow();
        }
    };
    rig.platform.now = T0;
    midiClock.received(MidiClockModel::kStart, T0);
    seq().FollowNow();
    clock(1, milliseconds(0)); // step 1 at T0
    EXPECT_EQ(rig.sent(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    EXPECT_EQ(rig.port.dues, (std::vector<MidiClock::time_point>{T0, T0 + milliseconds(150)}));
    EXPECT_EQ(rig.panel.label("lStep").Caption(), "1");
    EXPECT_EQ(midiClock.describe(2), "following MIDI clock: 0.0 BPM, 2 steps a beat");
    rig.port.clear();

    // 300 BPM: a step every 100 ms, sooner than the note's 150 ms: step 2 ends step 1's note first.
    clock(12, milliseconds(100 / 12));
    EXPECT_EQ(rig.sent(), (Messages{{Off, 60, 64}, {On, 62, 64}, {Off, 62, 64}}));
    rig.port.clear();
    rig.platform.advance(milliseconds(20));
    midiClock.received(MidiClockModel::kStop, rig.platform.now);
    seq().FollowNow();
    EXPECT_EQ(rig.sent(), (Messages{{Off, 62, 64}})); // at once
    clock(24, milliseconds(8));
    EXPECT_EQ(rig.sent(), (Messages{{Off, 62, 64}})); // the steps stand
    EXPECT_EQ(midiClock.describe(2), "MIDI clock from the input: stopped");
}

// The output's side of the MIDI clock's planned steps, as the JACK process callback runs it: cycles
// of 128 frames, timing messages at frames of them, and where it places which note.
struct ClockStepsRig {
    static constexpr std::int64_t kCycleNs = 1'000'000'000LL * kFrames / kRate;
    ClockSteps steps;
    std::uint32_t cycle = 0;
    bool plays = true;
    std::uint32_t serial = 0;
    std::vector<std::string> placed; // "cycle@frame On 60", and "placed N" where a message is marked
    std::vector<ClockMessage> heard; // the messages as the window's thread gets them

    ClockStepsRig() { steps.begin(kFrames, kRate); }
    auto place() {
        return [this](std::uint32_t at, const std::array<std::uint8_t, 3>& bytes) {
            placed.push_back(std::to_string(cycle) + "@" + std::to_string(at) + (bytes[0] == On ? " On " : " Off ") +
                             std::to_string(bytes[1]));
            return true;
        };
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i) {
            steps.endUpTo(kFrames - 1, place());
            ++cycle;
            steps.begin(kFrames, kRate);
        }
    }
    void message(ClockMessage::Kind kind, std::uint32_t at, int songPosition = 0) {
        const std::int64_t ns = T0.time_since_epoch().count() + cycle * kCycleNs + at * kCycleNs / kFrames;
        ClockMessage m{kind, songPosition, ns, cycle * kFrames + at};
        steps.received(m, at, plays, place());
        if (m.placed) placed.push_back("placed " + std::to_string(m.placed));
        heard.push_back(m);
    }
    // The plan for the step that begins at clock `clock`, six clocks a step; a rest where `note` < 0.
    void plan(std::int64_t clock, int note) {
        StepPlan p{++serial, clock, note >= 0};
        p.noteOn = {On, static_cast<std::uint8_t>(std::max(note, 0)), 64};
        p.noteOff = {Off, static_cast<std::uint8_t>(std::max(note, 0)), 64};
        p.clocksPerStep = 6;
        p.holdNs = 150'000'000;
        steps.plan(p);
    }
    // A script: "P0:60" plans note 60 at clock 0 ("P6:r" a rest), "W" withdraws the plan; "S", "C",
    // "X", "T" are Start, Continue, Stop and a clock, "Q2" a Song Position Pointer, each at frame 0
    // or at "@frame"; "|" (or "|n") before a word goes on to the next cycle (n cycles); "-": the
    // output leads nowhere from here.
    void run(const std::string& script) {
        std::istringstream words(script);
        for (std::string w; words >> w;) {
            if (w[0] == '|') {
                const auto digits = w.find_first_not_of("0123456789", 1);
                const auto count = w.substr(1, digits == std::string::npos ? std::string::npos : digits - 1);
                cycles(count.empty() ? 1 : std::stoi(count));
                if (digits == std::string::npos) continue;
                w = w.substr(digits);
            }
            const auto atSign = w.find('@');
            const auto at =
                atSign == std::string::npos ? 0u : static_cast<std::uint32_t>(std::stoi(w.substr(atSign + 1)));
            using K = ClockMessage::Kind;
            switch (w[0]) {
            case 'P': {
                const auto colon = w.find(':');
                plan(std::stoi(w.substr(1, colon - 1)), w[colon + 1] == 'r' ? -1 : std::stoi(w.substr(colon + 1)));
                break;
            }
            case 'W':
                steps.plan({++serial});
                break;
            case 'S':
                message(K::Start, at);
                break;
            case 'C':
                message(K::Continue, at);
                break;
            case 'X':
                message(K::Stop, at);
                break;
            case 'T':
                message(K::Tick, at);
                break;
            case 'Q':
                message(K::SongPosition, at, std::stoi(w.substr(1)));
                break;
            case '-':
                plays = false;
                break;
            }
        }
    }
};

// A note of 150 ms begun at frame 10 of cycle 0 ends at frame 7210: frame 42 of cycle 56.
TEST(ClockSteps, ThePlannedStepPlaysAtItsClocksFrameOnceAndOnlyForItsClock) {
    struct Case {
        const char* what;
        const char* script;
        std::vector<std::string> placed;
    };
    const Case cases[] = {
        {"Start begins at the step planned for clock 0",
         "P0:60 S T@10 |60",
         {"0@10 On 60", "placed 1", "56@42 Off 60"}},
        {"a plan for another clock plays nothing", "P6:60 S T@10 |60", {}},
        {"the next step's clock ends the note, then begins its own",
         "P0:60 S T |T |T |T |T |T P6:62 |T@7",
         {"0@0 On 60", "placed 1", "6@7 Off 60", "6@7 On 62", "placed 2"}},
        {"a rest ends the note and plays nothing",
         "P0:60 S T |T |T |T |T |T P6:r |T@7",
         {"0@0 On 60", "placed 1", "6@7 Off 60", "placed 2"}},
        {"so does the next step's clock without a plan",
         "P0:60 S T |T |T |T |T |T |T@7",
         {"0@0 On 60", "placed 1", "6@7 Off 60"}},
        {"a Stop ends the note at its own frame", "P0:60 S T |X@50 |60", {"0@0 On 60", "placed 1", "1@50 Off 60"}},
        {"each plan plays once", "P0:60 S T |S T |60", {"0@0 On 60", "placed 1", "56@32 Off 60"}},
        {"a Song Position Pointer sets the clock a plan waits for", "Q2 P12:64 C T@3", {"0@3 On 64", "placed 1"}},
        {"a withdrawn plan plays nothing", "P0:60 W S T |60", {}},
        {"nothing plays while the output leads nowhere", "- P0:60 S T |60", {}},
        {"clocks after two seconds of none find the clock stopped",
         "P0:60 S T |800 P6:62 T T T T T T T",
         {"0@0 On 60", "placed 1", "56@32 Off 60"}},
    };
    for (const auto& c : cases) {
        ClockStepsRig rig;
        rig.run(c.script);
        EXPECT_EQ(rig.placed, c.placed) << c.what;
    }
}

// Where the output plays the MIDI clock's steps itself, the sequencer tells it ahead what the next
// step plays, anew when that changes, and nothing outside Run; a step played comes back to be taken
// note of (shown, its notes booked as passed, not sent); a clock without a plan for it plays its
// step at once from the window's thread, as everywhere else.
TEST_F(FollowingTest, OnJackTheMidiClocksNextStepIsPlannedAheadAndPlayedStepsAreTakenNoteOf) {
    MidiClockFollower midiClock;
    ClockStepsRig out;
    midiClock.planInto(&out.steps);
    seq().followClock(ClockSource::MidiClock, &midiClock);
    // The window's thread takes what the output heard, as the clock queue hands it over.
    auto deliver = [&] {
        for (const auto& m : out.heard) {
            rig.platform.now = MidiClock::time_point(std::chrono::nanoseconds(m.timeNs));
            midiClock.received(m);
            seq().FollowNow();
        }
        out.heard.clear();
    };
    rig.panel.option("oRun").userClick(); // plans step 1 (note 60) for clock 0
    out.run("S T@10");
    deliver();
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(out.placed, (std::vector<std::string>{"0@10 On 60", "placed 1"}));
    EXPECT_EQ(rig.port.passedOn, (std::vector<std::uint32_t>{0x403C90, 0x403C80}));
    EXPECT_EQ(rig.port.passedDues[1] - rig.port.passedDues[0], milliseconds(150));
    EXPECT_EQ(rig.panel.label("lStep").Caption(), "1");

    // The Note Offset changes before step 2: the next tick plans it anew.
    rig.panel.textBox("tNoteOffset").setText("50");
    rig.panel.timer().tick();
    out.placed.clear();
    out.run("|T |T |T |T |T |T |T |T |T |T |T |T@20"); // clock 12 begins step 2, step 1's note ends
    deliver();
    EXPECT_EQ(out.placed, (std::vector<std::string>{"12@20 Off 60", "12@20 On 64", "placed 3"}));
    EXPECT_EQ(rig.panel.label("lStep").Caption(), "2");

    // Idle withdraws the plan: clock 24 plays nothing, here or there.
    rig.panel.option("oIdle").userClick();
    out.run("|60"); // step 2's note ends
    deliver();
    out.placed.clear();
    out.run("|T |T |T |T |T |T |T |T |T |T |T |T");
    deliver();
    EXPECT_TRUE(out.placed.empty());
    EXPECT_TRUE(rig.sent().empty());

    // A Song Position Pointer and the clock right after it, before the window's thread replans:
    // that step goes out at once from here.
    rig.panel.option("oRun").userClick();
    out.run("|200 X Q8 C T@5"); // clock 48: step 5, planned for clock 36
    deliver();
    EXPECT_TRUE(out.placed.empty());
    EXPECT_EQ(rig.sent(), (Messages{{On, 74, 64}, {Off, 74, 64}}));
    EXPECT_EQ(rig.panel.label("lStep").Caption(), "5");
}

// The input's thread hands the timing messages over one by one, in order, and wakes the window's.
TEST(ClockQueue, HandsTheTimingMessagesOverInOrderAndWakesTheWindowsThread) {
    ClockQueue queue;
    EXPECT_FALSE(queue.take());
    for (int i = 0; i < 3; ++i)
        queue.clockReceived({i == 0 ? ClockMessage::Kind::Start : ClockMessage::Kind::Tick, 0, 1000 + i, std::nullopt});
    if (queue.wakeHandle() >= 0) {
        pollfd fd{queue.wakeHandle(), POLLIN, 0};
        EXPECT_EQ(poll(&fd, 1, 0), 1);
    }
    std::vector<std::int64_t> times;
    while (const auto m = queue.take())
        times.push_back(m->timeNs);
    EXPECT_EQ(times, (std::vector<std::int64_t>{1000, 1001, 1002}));
    if (queue.wakeHandle() >= 0) {
        pollfd fd{queue.wakeHandle(), POLLIN, 0};
        EXPECT_EQ(poll(&fd, 1, 0), 0); // nothing left: no wake
    }
    // Beyond its room the newest are lost, never the ones waiting.
    for (std::size_t i = 0; i < ClockQueue::kCapacity + 5; ++i)
        queue.clockReceived({ClockMessage::Kind::Tick, 0, static_cast<std::int64_t>(i), std::nullopt});
    std::size_t taken = 0;
    while (const auto m = queue.take())
        EXPECT_EQ(m->timeNs, static_cast<std::int64_t>(taken++));
    EXPECT_EQ(taken, ClockQueue::kCapacity);
}

} // namespace
} // namespace tambrel::testing
