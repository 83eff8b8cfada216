/*
 * Turns the bytes of each MIDI packet into whole messages and sends each one down a single path.
 * Timing messages go through the thru sink to the clock listener and are never queued. Held-back
 * controllers end as joined values in the queue, while other channel messages go to the sink or,
 * if it declines, are queued whole. The parser, the coarse halves and the fine-half flags persist
 * between packets, so restart() must run before a new source feeds in.
 */
#include "midi/InputReceiver.h"

#include <algorithm>
#include <iterator>

namespace tambrel {

namespace {

constexpr std::uint8_t kControlChangeStatus = 0xB0;
constexpr std::uint8_t kPitchBendStatus = 0xE0;

std::uint8_t KindOf(std::uint8_t status) { return static_cast<std::uint8_t>(status & 0xF0u); }

// Channel statuses 0x80 to 0xE0 map to 0 to 6: 0x93 gives 9 & 7 = 1.
std::size_t KindIndex(std::uint8_t status) { return static_cast<std::size_t>((status >> 4) & 0x07u); }

} // namespace

InputMessage OnPanelChannel(InputMessage message) {
    // Only a channel status has a channel in its low four bits; in a system status they are part
    // of the message type.
    if (IsChannelStatus(message.bytes[0]))
        message.bytes[0] = static_cast<std::uint8_t>(KindOf(message.bytes[0]) | kPanelChannel);
    return message;
}

void InputReceiver::restart() noexcept {
    parser_.reset();
    coarse_.fill(0);
    // The first coarse half of each pair counts as a 7-bit value again. The clock listener stays
    // set.
    fineSeen_.reset();
}

void InputReceiver::receive(std::span<const std::uint8_t> packet, std::int64_t timeNs,
                            std::optional<std::uint32_t> frame, ThruSink* thru) noexcept {
    // One copy serves the whole packet, so all its messages are judged by the same settings.
    const ThruFilter filter = queue_.filter();
    parser_.packet(packet, [&](const ParsedMessage& message) { dispatch(message, timeNs, frame, filter, thru); });
}

void InputReceiver::dispatch(const ParsedMessage& message, std::int64_t timeNs, std::optional<std::uint32_t> frame,
                             const ThruFilter& filter, ThruSink* thru) noexcept {
    const std::uint8_t status = message.status();
    if (!IsChannelStatus(status)) return clock(message, timeNs, frame, thru);
    const std::uint8_t kind = KindOf(status);
    const bool controller = kind == kControlChangeStatus || kind == kPitchBendStatus;
    InputMessage input;
    input.timeNs = timeNs;
    input.bytes = message.bytes;
    input.length = message.length;
    if (controller && !filter.learning) {
        // Pitch bend has its own flag because its first data byte is the low half of the value,
        // not a controller number.
        const bool heldBack =
            kind == kPitchBendStatus ? filter.pitchBendHeldBack : filter.heldBack.test(message.bytes[1]);
        if (heldBack) return this->controller(message, filter, timeNs);
    }
    // While a control learns, a controller waits for the window's thread: it may be the one learned.
    const bool passes = filter.thruKinds.test(KindIndex(status)) && !(controller && filter.learning);
    if (passes && thru && thru->write(OnPanelChannel(input))) return;
    // A message queued here keeps the channel it came in on; the sink was given a copy on the
    // panel's channel.
    queue_.push(input);
}

void InputReceiver::controller(const ParsedMessage& message, const ThruFilter& filter, std::int64_t timeNs) noexcept {
    const int data1 = message.bytes[1];
    const int data2 = message.bytes[2];
    if (KindOf(message.status()) == kPitchBendStatus)
        return queue_.putController({MidiController::PitchBend(), data1 | (data2 << 7), kTop14});
    if (data1 < kPairedControllers && filter.pairs.test(static_cast<std::size_t>(data1))) {
        const auto pair = static_cast<std::size_t>(data1);
        // Stored even when no fine half has been seen, since the first one to arrive is joined to
        // it.
        coarse_[pair] = static_cast<std::uint8_t>(data2);
        // A new coarse half starts its value afresh (the fine half that belonged to the old one is
        // 0), and its own fine half follows.
        if (fineSeen_.test(pair))
            return queue_.putCoarseHalf({MidiController::ControlChange(data1), data2 << 7, kTop14}, timeNs);
        return queue_.putController({MidiController::ControlChange(data1), data2, kTop7});
    }
    const int coarse = data1 - kFineHalfOffset;
    if (coarse >= 0 && coarse < kPairedControllers && filter.pairs.test(static_cast<std::size_t>(coarse))) {
        const auto pair = static_cast<std::size_t>(coarse);
        fineSeen_.set(pair);
        // Coarse 64 and fine 5 give 8192 + 5 = 8197. With no coarse half received yet, the fine
        // half stands alone.
        return queue_.putController({MidiController::ControlChange(coarse), (coarse_[pair] << 7) | data2, kTop14});
    }
    queue_.putController({MidiController::ControlChange(data1), data2, kTop7});
}

void InputReceiver::clock(const ParsedMessage& message, std::int64_t timeNs, std::optional<std::uint32_t> frame,
                          ThruSink* thru) noexcept {
    // Active Sensing, Reset, MIDI Time Code, Song Select, Tune Request are not the clock's.
    const auto row = std::ranges::find(kClockStatuses, message.status(), &ClockStatus::status);
    if (row == std::end(kClockStatuses)) return;
    ClockMessage clock{row->kind, 0, timeNs, frame};
    // The low seven bits come first: bytes 16 and 2 give 16 + 256 = 272.
    if (row->kind == ClockMessage::Kind::SongPosition) clock.songPosition = message.bytes[1] | (message.bytes[2] << 7);
    // The output counts every clock, followed or not, so that it stands where the listener does.
    if (thru) thru->clock(clock);
    // Runs after the sink, so the listener sees whatever the sink changed in `clock`.
    if (MidiClockListener* listener = clock_.load(std::memory_order_acquire)) listener->clockReceived(clock);
}

} // namespace tambrel
