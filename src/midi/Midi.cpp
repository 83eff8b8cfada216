#include "midi/Midi.h"

namespace tambrel {

std::optional<std::uint32_t> PackShortMessage(std::int16_t Status, std::int16_t Byte1, std::int16_t Byte2) {
    auto isData = [](std::int16_t b) { return b >= 0 && b <= 127; };
    if (Status < 128 || Status > 255 || !isData(Byte1) || !isData(Byte2)) return std::nullopt;
    return static_cast<std::uint32_t>(Status) + 256u * static_cast<std::uint32_t>(Byte1) +
           65536u * static_cast<std::uint32_t>(Byte2);
}

void Midi::MidiOpen(std::int16_t deviceId) { open_ = port_.open(deviceId); }

void Midi::MidiSend(std::int16_t Status, std::int16_t Byte1, std::int16_t Byte2) {
    // Sends go to the port whether or not it opened, as the platform call would: an unopened
    // port drops them without a trace.
    if (auto message = PackShortMessage(Status, Byte1, Byte2)) port_.send(*message);
}

void Midi::MidiSend(const ShortMessage& m) {
    MidiSend(static_cast<std::int16_t>(m.status), static_cast<std::int16_t>(m.byte1),
             static_cast<std::int16_t>(m.byte2));
}

void Midi::MidiClose() { port_.close(); }

} // namespace tambrel
