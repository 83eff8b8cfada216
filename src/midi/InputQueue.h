#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/MidiController.h"

namespace tambrel {

// One message from the MIDI input, as the window's thread gets it.
struct InputMessage {
    std::int64_t timeNs = 0; // when it came in, on the steady clock
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;
    // Written straight into the output in the JACK cycle it came in: only the panel's bookkeeping
    // (sounding notes, owed Note Offs, the monitor) is left to do.
    bool passed = false;
    std::uint8_t status() const { return bytes[0]; }
};

// What the input's own thread does with each channel message, as the routing decided last: the
// kinds of message that go straight to the synthesizer, and the controllers that stay back for
// the window's thread (learned ones) or, while a control learns, every controller, in order.
struct ThruFilter {
    std::bitset<8> thruKinds;              // bit k: status 0x80 + 16 k (Note Off ... Pitch Bend)
    std::bitset<128> heldBack;             // Control Changes that move controls
    std::bitset<kPairedControllers> pairs; // n held back with n + 32 as its fine half
    bool pitchBendHeldBack = false;
    bool learning = false;
    friend bool operator==(const ThruFilter&, const ThruFilter&) = default;
};

// The hand-over from the thread that receives MIDI (JACK's process callback, the MIDI library's
// input thread) to the window's thread, without locks: one thread puts, the other takes.
//  - Messages queue in the order they came, up to kCapacity; beyond that they are counted as lost.
//  - A learned controller keeps only its latest value: a flood of moves never fills the queue,
//    and the window's thread, however late it comes, gets the newest value of each.
//  - The receiving thread wakes the window's thread once per hand-over through a handle that an
//    event loop can watch.
class InputQueue {
public:
    static constexpr std::size_t kCapacity = 8192;
    // The Pitch Bend's place beside the 128 Control Changes.
    static constexpr std::size_t kControllerSlots = 129;

    InputQueue();
    ~InputQueue();
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // The window's thread: the routing's latest decision.
    void setFilter(const ThruFilter& filter);

    // The receiving thread.
    ThruFilter filter() const noexcept;
    // False when the queue is full: the message is lost.
    bool push(const InputMessage& message) noexcept;
    // The latest value of a held-back controller replaces any that was not taken yet.
    void putController(const ControllerValue& value) noexcept;
    // The coarse half of a 14-bit pair, received at `timeNs`, whose fine half should follow: it
    // waits for that (which replaces it) up to kFineHalfWait, and is then taken as it is (the fine
    // half 0). A pair is one value, never a step back to its coarse half alone.
    void putCoarseHalf(const ControllerValue& value, std::int64_t timeNs) noexcept;

    // The window's thread. A handle (a file descriptor) that becomes readable when something was
    // handed over; -1 where the system has none, and the caller then looks now and then.
    int wakeHandle() const { return wakeFd_; }
    // Clears the wake-up before the caller takes what came: whatever comes after it wakes again.
    void acknowledgeWake() noexcept;
    // Everything queued now, oldest first.
    std::vector<InputMessage> takeMessages();
    // The controllers that moved since the last take, each with its latest value, as it stands at
    // `nowNs` on the steady clock.
    struct Controllers {
        std::vector<ControllerValue> values;
        bool halfWaits = false; // a coarse half waits for its fine half: look again soon
    };
    Controllers takeControllers(std::int64_t nowNs);
    // Longer than a JACK cycle, so that a fine half in the next cycle is still in time.
    static constexpr std::int64_t kFineHalfWait = 30'000'000;
    std::uint64_t lost() const { return lost_.load(std::memory_order_relaxed); }

private:
    void wake() noexcept;

    struct Ring;
    std::unique_ptr<Ring> ring_;
    std::array<std::atomic<std::uint32_t>, kControllerSlots> slots_{};
    std::array<std::atomic<std::int64_t>, kControllerSlots> coarseSince_{}; // of a coarse half that waits
    std::atomic<std::uint64_t> heldBackLow_{0}, heldBackHigh_{0};
    std::atomic<std::uint32_t> pairs_{0};
    std::atomic<std::uint32_t> flags_{0};
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<bool> wakePending_{false};
    int wakeFd_ = -1;
};

} // namespace tambrel
