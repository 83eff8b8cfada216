#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

#include "midi/MidiClockListener.h"
#include "midi/QueueRoom.h"

namespace tambrel {

// Hands the input's timing messages over to the window's thread, where the sequencer follows
// them: without locks (one thread puts, on JACK the process callback; the window's thread takes),
// each message at once and in order, never batched, and the window's thread woken through a
// handle its event loop watches. Beyond kCapacity messages not taken yet, the newest are lost.
class ClockQueue final : public MidiClockListener {
public:
    static constexpr std::size_t kCapacity = 1024;

    ClockQueue();
    ~ClockQueue();
    ClockQueue(const ClockQueue&) = delete;
    ClockQueue& operator=(const ClockQueue&) = delete;

    void clockReceived(const ClockMessage& message) noexcept override;

    // The window's thread: readable when something came; -1 where the system has none, and the
    // caller then looks now and then.
    int wakeHandle() const { return wakeFd_; }
    // The oldest message not taken yet; clears the wake-up once none is left.
    std::optional<ClockMessage> take() noexcept;

private:
    QueueRoom<ClockMessage> ring_{kCapacity}; // 32 KB, backed only as clocks come
    std::atomic<std::size_t> head_{0};        // the next to take
    std::atomic<std::size_t> tail_{0};        // the next to put
    int wakeFd_ = -1;
};

} // namespace tambrel
