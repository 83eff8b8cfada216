#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "midi/InputQueue.h"
#include "midi/MidiClockListener.h"
#include "midi/MidiParser.h"

namespace tambrel {

// The panel's own MIDI channel, on which everything it sends goes out (channel 1).
inline constexpr std::uint8_t kPanelChannel = 0;

// A channel message moved to the panel's channel, otherwise as it is.
InputMessage OnPanelChannel(InputMessage message);

// What the thread that receives the MIDI input does with each packet, at once and without locks:
// it reads the bytes into whole messages (MidiParser), hands timing messages to the clock's
// listener, sends the messages that pass through straight to the output where the output can take
// them in the same cycle, keeps the latest value of each learned controller, and queues the rest
// (and, for the panel's bookkeeping, whatever passed through) for the window's thread.
class InputReceiver {
public:
    // Writes a message that passes through straight into the output of the cycle under way, at
    // the frame the packet came in. True when it takes the message: it then hands it over itself
    // (handOver), marked passed or not, once it knows whether the output took it.
    class ThruSink {
    public:
        virtual bool write(const InputMessage& message) noexcept = 0;
        // A timing message of the packet, before its listener hears it: the output may play the
        // step planned for this clock at the packet's frame, and marks the message so.
        virtual void clock(ClockMessage& message) noexcept { (void)message; }

    protected:
        ~ThruSink() = default;
    };

    explicit InputReceiver(InputQueue& queue) : queue_(queue) {}
    InputReceiver(const InputReceiver&) = delete;
    InputReceiver& operator=(const InputReceiver&) = delete;

    // One packet of the input (a JACK event, one message of the MIDI library), received at
    // `timeNs` on the steady clock, at JACK's frame time `frame`. Without a sink the messages that
    // pass through go to the window's thread, which sends them.
    void receive(std::span<const std::uint8_t> packet, std::int64_t timeNs, std::optional<std::uint32_t> frame,
                 ThruSink* thru) noexcept;
    // For a sink: a message it took, passed or not.
    void handOver(const InputMessage& message) noexcept { queue_.push(message); }
    // A new source is about to open, while nothing receives: nothing of the last one carries over.
    void restart() noexcept;

    // The listener of the timing messages (Timing Clock, Start, Continue, Stop, Song Position
    // Pointer); null: none. May be set at any time, from any thread; the listener must outlive its
    // being set here.
    void setClockListener(MidiClockListener* listener) noexcept { clock_.store(listener, std::memory_order_release); }

private:
    void dispatch(const ParsedMessage& message, std::int64_t timeNs, std::optional<std::uint32_t> frame,
                  const ThruFilter& filter, ThruSink* thru) noexcept;
    void clock(const ParsedMessage& message, std::int64_t timeNs, std::optional<std::uint32_t> frame,
               ThruSink* thru) noexcept;
    // A held-back controller's value, with 14-bit pairs joined as they come: once a pair's fine
    // half has been seen, its coarse half waits for the fine half that follows it.
    void controller(const ParsedMessage& message, const ThruFilter& filter, std::int64_t timeNs) noexcept;

    InputQueue& queue_;
    MidiParser parser_;
    // The coarse half of each pair as last received, and the pairs whose fine half was ever seen.
    std::array<std::uint8_t, kPairedControllers> coarse_{};
    std::bitset<kPairedControllers> fineSeen_;
    std::atomic<MidiClockListener*> clock_{nullptr};
};

} // namespace tambrel
