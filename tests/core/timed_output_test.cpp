#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "midi/FrameOffset.h"
#include "midi/TimedSender.h"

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

TEST(TimedSender, KeepsTheOrderOfSendingWhateverTheDueTimes) {
    Wire wire;
    TimedSender sender([&](std::uint32_t m) {
        std::lock_guard lock(wire.mutex);
        wire.written.push_back(m);
    });
    const auto now = MidiClock::now();
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, MidiClock::time_point>> sends;
    };
    const Case cases[] = {
        {"an immediate message after a later-due one goes after it",
         {{1, now + 40ms}, {2, MidiClock::time_point::min()}, {3, now}}},
        {"an earlier due time does not overtake", {{1, now + 30ms}, {2, now + 5ms}, {3, now + 15ms}}},
        {"past due times in order", {{1, now - 5ms}, {2, now - 10ms}, {3, now - 1s}}},
    };
    for (const auto& c : cases) {
        for (const auto& [message, due] : c.sends)
            sender.send(message, due);
        sender.finish();
        EXPECT_EQ(wire.take(), (std::vector<std::uint32_t>{1, 2, 3})) << c.what;
    }
}

TEST(TimedSender, ADueMessageGoesOutBeforeSendReturnsWhenNothingWaitsAndAfterTheWaitingOnesOtherwise) {
    Wire wire;
    TimedSender sender([&](std::uint32_t m) {
        std::lock_guard lock(wire.mutex);
        wire.written.push_back(m);
    });
    sender.send(1, MidiClock::now());
    EXPECT_EQ(wire.take(), std::vector<std::uint32_t>{1});
    sender.send(2, MidiClock::now() + 20ms);
    sender.send(3, MidiClock::now());
    sender.finish(); // lets the waiting ones out at their time
    EXPECT_EQ(wire.take(), (std::vector<std::uint32_t>{2, 3}));
    sender.send(4, MidiClock::now());
    EXPECT_EQ(wire.take(), std::vector<std::uint32_t>{4});
}

} // namespace
} // namespace tambrel::testing
