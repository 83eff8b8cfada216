#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "midi/CycleQueue.h"
#include "midi/FrameOffset.h"
#include "midi/MessageRing.h"
#include "midi/TimedSender.h"
#include "support/MidiBytes.h"

namespace tambrel::testing {
namespace {

using namespace std::chrono_literals;

// A 128-frame cycle of 2,666,666 ns that starts at 10 ms.
constexpr JackCycle kCycle{10'000'000, 2'666'666, 128};
// Due at `ns` past the moment whose message lands on the cycle's first frame.
constexpr std::int64_t Due(std::int64_t ns) { return kCycle.startNs - kCycle.periodNs - kHandOverAllowanceNs + ns; }

TEST(FrameOffset, ATimedMessageLandsAtItsFrameOneCycleAndTheAllowanceAfterItsDueTime) {
    struct Case {
        const char* what;
        std::int64_t dueNs;
        std::uint32_t notBefore;
        std::optional<std::uint32_t> offset;
    };
    const Case cases[] = {
        {"at once: the first free frame", kDueAtOnce, 0, 0u},
        {"at once after a timed one: not before it", kDueAtOnce, 77, 77u},
        {"long past: the first frame", Due(-50'000'000), 0, 0u},
        {"one ns before the cycle: the first frame", Due(-1), 0, 0u},
        {"the cycle's start", Due(0), 0, 0u},
        {"half a frame in", Due(10'416), 0, 0u},
        {"one frame in", Due(20'834), 0, 1u},
        {"the middle", Due(1'333'333), 0, 64u},
        {"the last frame", Due(2'666'665), 0, 127u},
        {"the next cycle's start: waits", Due(2'666'666), 0, std::nullopt},
        {"150 ms ahead: waits", Due(150'000'000), 0, std::nullopt},
        {"behind the one before it: not before it", Due(1'333'333), 100, 100u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameOffset(c.dueNs, kCycle, c.notBefore), c.offset) << c.what;
}

TEST(FrameOffset, MessagesDueAPeriodApartLandOnTheSameFrameOfSuccessiveCycles) {
    const std::int64_t due = Due(1'000'000);
    JackCycle cycle = kCycle;
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(FrameOffset(due + n * kCycle.periodNs, cycle, 0), 48u) << n;
        EXPECT_EQ(FrameOffset(due + (n + 1) * kCycle.periodNs, cycle, 0), std::nullopt) << n;
        cycle.startNs += cycle.periodNs;
    }
}

// What the sender wrote, in order.
struct Wire {
    std::mutex mutex;
    std::vector<std::uint32_t> written;
    std::vector<std::uint32_t> take() {
        std::lock_guard lock(mutex);
        return std::exchange(written, {});
    }
};

// Timed messages go out in the order handed over; a message due at once does not wait behind
// them (a knob moved while a step's Note Off waits).
TEST(TimedSender, TimedMessagesKeepTheirOrderAndMessagesDueAtOnceOvertakeThem) {
    Wire wire;
    TimedSender sender([&](std::uint32_t m) {
        std::lock_guard lock(wire.mutex);
        wire.written.push_back(m);
    });
    const auto now = MidiClock::now();
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, MidiClock::time_point>> sends;
        std::vector<std::uint32_t> written;
    };
    const Case cases[] = {
        {"messages due at once overtake a later-due one, in their order",
         {{1, now + 40ms}, {2, MidiClock::time_point::min()}, {3, now}},
         {2, 3, 1}},
        {"an earlier due time does not overtake", {{1, now + 30ms}, {2, now + 5ms}, {3, now + 15ms}}, {1, 2, 3}},
        {"past due times in order", {{1, now - 5ms}, {2, now - 10ms}, {3, now - 1s}}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        for (const auto& [message, due] : c.sends)
            sender.send(message, due);
        sender.finish();
        EXPECT_EQ(wire.take(), c.written) << c.what;
    }
}

TEST(TimedSender, AMessageDueAtOnceGoesOutBeforeSendReturnsAfterTheWaitingOnesDueByThen) {
    Wire wire;
    TimedSender sender([&](std::uint32_t m) {
        std::lock_guard lock(wire.mutex);
        wire.written.push_back(m);
    });
    sender.send(1, MidiClock::now());
    EXPECT_EQ(wire.take(), std::vector<std::uint32_t>{1});
    sender.send(2, MidiClock::now() + 200ms);
    sender.send(3, MidiClock::now());
    EXPECT_EQ(wire.take(), std::vector<std::uint32_t>{3});
    sender.finish(); // lets the waiting one out at its time
    EXPECT_EQ(wire.take(), std::vector<std::uint32_t>{2});

    // A timed message whose time has come goes before one sent at once after it, even when the
    // sender's thread has not woken for it yet.
    sender.send(4, MidiClock::now() + 5ms);
    std::this_thread::sleep_for(6ms);
    sender.send(5, MidiClock::now());
    sender.finish();
    EXPECT_EQ(wire.take(), (std::vector<std::uint32_t>{4, 5}));
}

// A step's Note Off that waits never cuts a note of its number begun at once after it was handed
// over: it goes out right before that Note On, or is dropped before a Note Off sent at once.
TEST(TimedSender, ANoteSentAtOnceSettlesTheWaitingNoteOffOfItsNote) {
    Wire wire;
    TimedSender sender([&](std::uint32_t m) {
        std::lock_guard lock(wire.mutex);
        wire.written.push_back(m);
    });
    // Each message is due this long after the case begins; none: at once.
    using In = std::optional<std::chrono::milliseconds>;
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, In>> sends;
        std::vector<std::uint32_t> atOnce, later;
    };
    const Case cases[] = {
        {"the user plays the step's note during its hold; another note's Note Off keeps its time",
         {{PackedNoteOn(60), {}}, {PackedNoteOff(60), 60ms}, {PackedNoteOff(62), 30ms}, {PackedNoteOn(60), {}}},
         {PackedNoteOn(60), PackedNoteOff(60), PackedNoteOn(60)},
         {PackedNoteOff(62)}},
        {"a Note Off sent at once drops the one that waits",
         {{PackedNoteOff(60), 60ms}, {PackedNoteOff(60), {}}},
         {PackedNoteOff(60)},
         {}},
    };
    for (const auto& c : cases) {
        const auto start = MidiClock::now();
        for (const auto& [message, in] : c.sends)
            sender.send(message, in ? start + *in : MidiClock::time_point::min());
        EXPECT_EQ(wire.take(), c.atOnce) << c.what;
        sender.finish();
        EXPECT_EQ(wire.take(), c.later) << c.what;
    }
}

// What the JACK output's process callback writes in a cycle, frame by frame.
struct Written {
    std::uint32_t offset;
    std::uint8_t status;
    friend bool operator==(const Written&, const Written&) = default;
};

std::ostream& operator<<(std::ostream& os, const Written& w) {
    return os << "(" << w.offset << ": " << int{w.status} << ")";
}

QueuedMessage Message(std::uint8_t status, std::int64_t dueNs = kDueAtOnce) { return {dueNs, 3, {status, 60, 64}}; }

// Writes one cycle of `queue`; a buffer with room for `room` events.
std::vector<Written> Cycle(CycleQueue& queue, const JackCycle& cycle, std::size_t room = 100) {
    std::vector<Written> out;
    queue.writeCycle([&] { return cycle; },
                     [&](std::uint32_t offset, const QueuedMessage& m) {
                         if (out.size() == room) return false;
                         out.push_back({offset, m.bytes[0]});
                         return true;
                     });
    return out;
}

TEST(CycleQueue, MessagesSentAtOnceGoAtTheCyclesStartAheadOfTimedOnesThatWait) {
    const JackCycle next{kCycle.startNs + kCycle.periodNs, kCycle.periodNs, kCycle.frames};
    struct Case {
        const char* what;
        std::vector<QueuedMessage> handed;
        std::vector<Written> first, second;
    };
    const Case cases[] = {
        {"a knob moved while a Note Off waits for the next cycle",
         {Message(0x90, Due(0)), Message(0x80, Due(kCycle.periodNs + 1'333'333)), Message(0xB0)},
         {{0, 0x90}, {0, 0xB0}},
         {{64, 0x80}}},
        {"timed messages at their frames, one sent at once at the frame reached",
         {Message(0x90, Due(1'333'333)), Message(0xB0), Message(0x80, Due(2'000'000))},
         {{0, 0xB0}, {64, 0x90}, {96, 0x80}},
         {}},
        {"a timed message past due handed over before one sent at once goes first",
         {Message(0x80, Due(-5'000'000)), Message(0xB0), Message(0x90, Due(-1'000'000))},
         {{0, 0x80}, {0, 0xB0}, {0, 0x90}},
         {}},
        {"a timed message due later holds back the timed ones behind it, and only those",
         {Message(0x80, Due(kCycle.periodNs + 100'000)), Message(0x90, Due(0)), Message(0xB0)},
         {{0, 0xB0}},
         {{4, 0x80}, {4, 0x90}}},
    };
    for (const auto& c : cases) {
        CycleQueue queue(16);
        for (const auto& m : c.handed)
            ASSERT_TRUE(queue.take(m));
        EXPECT_EQ(Cycle(queue, kCycle), c.first) << c.what;
        EXPECT_EQ(Cycle(queue, next), c.second) << c.what;
        EXPECT_TRUE(queue.empty()) << c.what;
    }
}

// The same rule in the JACK output, for messages by their due times and on the transport's grid.
TEST(CycleQueue, ANoteSentAtOnceSettlesTheWaitingNoteOffOfItsNote) {
    const JackCycle next{kCycle.startNs + kCycle.periodNs, kCycle.periodNs, kCycle.frames};
    const auto note = [](std::uint8_t status, std::uint8_t number, std::int64_t dueNs = kDueAtOnce,
                         GridPoint grid = {}) {
        return QueuedMessage{dueNs, 3, {status, number, 64}, grid};
    };
    // A transport rolling from the song's start at 120 BPM: the step's note ends 7,200 frames on.
    TransportGrid grid;
    grid.begin({.rolling = true, .bbt = true, .bpm = 120, .beatsPerBar = 4, .frameRate = 48'000, .frames = 128});
    const GridPoint stepStart{GridPoint::Kind::StepStart, 2, 0, 0};
    const GridPoint noteEnd{GridPoint::Kind::NoteEnd, 2, 0, 0};
    // The step's messages are written in a cycle before the message sent at once is handed over.
    struct Case {
        const char* what;
        std::vector<QueuedMessage> step;
        std::vector<Written> first;
        QueuedMessage atOnce;
        std::vector<Written> second;
        TransportGrid* grid = nullptr;
    };
    const Case cases[] = {
        {"the user plays the step's note during its hold; another channel's Note Off keeps its time",
         {note(0x90, 60, Due(0)), note(0x80, 60, Due(kCycle.periodNs + 1'333'333)),
          note(0x81, 60, Due(kCycle.periodNs + 1'333'333))},
         {{0, 0x90}},
         note(0x90, 60),
         {{0, 0x80}, {0, 0x90}, {64, 0x81}}},
        {"a Note Off sent at once drops the one that waits",
         {note(0x80, 60, Due(kCycle.periodNs + 1'333'333))},
         {},
         note(0x80, 60),
         {{0, 0x80}}},
        {"on the transport's grid",
         {note(0x90, 60, Due(0), stepStart), note(0x80, 60, Due(0), noteEnd)},
         {{0, 0x90}},
         note(0x90, 60),
         {{0, 0x80}, {0, 0x90}},
         &grid},
    };
    for (const auto& c : cases) {
        CycleQueue queue(16);
        const auto cycle = [&](const JackCycle& at) {
            std::vector<Written> out;
            queue.writeCycle([&] { return at; },
                             [&](std::uint32_t offset, const QueuedMessage& m) {
                                 out.push_back({offset, m.bytes[0]});
                                 return true;
                             },
                             c.grid);
            return out;
        };
        for (const auto& m : c.step)
            ASSERT_TRUE(queue.take(m));
        EXPECT_EQ(cycle(kCycle), c.first) << c.what;
        ASSERT_TRUE(queue.take(c.atOnce));
        EXPECT_EQ(cycle(next), c.second) << c.what;
        EXPECT_TRUE(queue.empty()) << c.what;
    }
}

TEST(CycleQueue, AFullBufferOrAFullQueueKeepsTheRestInOrder) {
    CycleQueue queue(2); // two of each kind
    EXPECT_TRUE(queue.take(Message(0xB0)));
    EXPECT_TRUE(queue.take(Message(0x90, Due(1'333'333))));
    EXPECT_TRUE(queue.take(Message(0xB1)));
    EXPECT_TRUE(queue.take(Message(0x80, Due(2'000'000))));
    EXPECT_FALSE(queue.take(Message(0xB2))); // the room for messages sent at once is taken
    EXPECT_EQ(Cycle(queue, kCycle, 2), (std::vector<Written>{{0, 0xB0}, {0, 0xB1}}));
    // In the next cycle the timed ones are past due: at its start, in order.
    const JackCycle next{kCycle.startNs + kCycle.periodNs, kCycle.periodNs, kCycle.frames};
    EXPECT_EQ(Cycle(queue, next), (std::vector<Written>{{0, 0x90}, {0, 0x80}}));
    EXPECT_TRUE(queue.empty());
}

// The ring to the process callback gives back every message as it was handed over, in order.
bool Same(const QueuedMessage& a, const QueuedMessage& b) {
    return a.dueNs == b.dueNs && a.length == b.length && a.grid == b.grid &&
           std::memcmp(a.bytes.data(), b.bytes.data(), a.length) == 0;
}

TEST(MessageRing, GivesBackEachKindOfMessageWholeAndInOrderAcrossTheRingsEnd) {
    const GridPoint step{GridPoint::Kind::StepStart, 4, 7, 1'234'567'890'123};
    const GridPoint end{GridPoint::Kind::NoteEnd, 1, 0xFFFF'FFFFu, -3};
    const QueuedMessage kinds[] = {
        {kDueAtOnce, 3, {0xB0, 10, 127}},     {kDueAtOnce, 2, {0xC0, 5}}, {kDueAtOnce, 1, {0xF8}},
        {Due(1'333'333), 3, {0x90, 60, 64}},  {-1, 3, {0x80, 60, 64}},    {Due(0), 3, {0x90, 61, 64}, step},
        {kDueAtOnce, 3, {0x80, 61, 64}, end},
    };
    // A small ring, so that the messages straddle its end in every way over a few laps.
    MessageRing ring(64);
    std::size_t pushed = 0, taken = 0;
    QueuedMessage out;
    for (int lap = 0; lap < 40; ++lap) {
        while (ring.push(kinds[pushed % std::size(kinds)]))
            ++pushed;
        for (int i = 0; i < 3 && ring.peek(out); ++i, ++taken) {
            QueuedMessage again;
            ASSERT_TRUE(ring.peek(again)); // stays until popped
            ASSERT_TRUE(Same(again, out));
            ring.pop();
            ASSERT_TRUE(Same(out, kinds[taken % std::size(kinds)])) << "message " << taken;
        }
    }
    while (ring.peek(out)) {
        ASSERT_TRUE(Same(out, kinds[taken++ % std::size(kinds)]));
        ring.pop();
    }
    EXPECT_EQ(taken, pushed);
    EXPECT_GT(pushed, 100u);
    EXPECT_FALSE(ring.push({kDueAtOnce, 4, {1, 2, 3}})); // longer than a short message
}

TEST(MessageRing, HoldsABurstOf4096MessagesSentAtOnceIn16KiB) {
    MessageRing ring;
    EXPECT_LE(ring.capacity(), 16u * 1024);
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE(ring.push({kDueAtOnce, 3, {0xB0, std::uint8_t(i / 128), std::uint8_t(i % 128)}})) << i;
    EXPECT_FALSE(ring.push({kDueAtOnce, 1, {0xF8}}));
    QueuedMessage out;
    ASSERT_TRUE(ring.peek(out));
    ring.pop();
    EXPECT_TRUE(ring.push({kDueAtOnce, 1, {0xF8}})); // the room one message left
    ring.skipAll();
    EXPECT_FALSE(ring.peek(out));
}

TEST(MessageRing, AReaderOnAnotherThreadGetsEveryMessageInOrder) {
    MessageRing ring(256);
    constexpr int kCount = 200'000;
    std::thread writer([&] {
        for (int i = 0; i < kCount;) {
            const auto n = static_cast<std::uint32_t>(i);
            const QueuedMessage m{i % 3 ? kDueAtOnce : std::int64_t{i},
                                  3,
                                  {std::uint8_t(n & 0x7F), std::uint8_t(n >> 7 & 0x7F), std::uint8_t(n >> 14)}};
            if (ring.push(m))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    int next = 0;
    QueuedMessage out;
    while (next < kCount) {
        if (!ring.peek(out)) continue;
        const int n = out.bytes[0] | out.bytes[1] << 7 | out.bytes[2] << 14;
        ASSERT_EQ(n, next);
        ASSERT_EQ(out.dueNs, next % 3 ? kDueAtOnce : std::int64_t{next});
        ring.pop();
        ++next;
    }
    writer.join();
}

} // namespace
} // namespace tambrel::testing
