/*
 * Checks and packs channel messages, hands them to the port and then tells the observers, on the
 * calling thread. A message that fails the check, or comes after MidiClose(), reaches neither the
 * port nor the observers.
 */
#include "midi/Midi.h"

namespace tambrel {

std::optional<std::uint32_t> PackShortMessage(int Status, int Byte1, int Byte2) {
    auto isData = [](int b) { return b >= 0 && b <= 127; };
    if (Status < 128 || Status > 239 || !isData(Byte1) || !isData(Byte2)) return std::nullopt;
    // Status 144 with the data bytes 60 and 100 gives 144 + 15360 + 6553600 = 6569104, or
    // 0x643C90.
    return static_cast<std::uint32_t>(Status) + 256u * static_cast<std::uint32_t>(Byte1) +
           65536u * static_cast<std::uint32_t>(Byte2);
}

void Midi::MidiOpen(std::int16_t deviceId) { open_ = port_.open(deviceId); }

void Midi::MidiSend(int Status, int Byte1, int Byte2) {
    // Sends go to the port whether or not it opened, as the platform call would: an unopened
    // port drops them without a trace.
    if (closed_) return;
    if (auto message = PackShortMessage(Status, Byte1, Byte2)) {
        port_.send(*message);
        tellObservers(Status, Byte1, Byte2);
    }
}

void Midi::MidiSendAt(int Status, int Byte1, int Byte2, MidiClock::time_point due) {
    MidiSendOnGrid(Status, Byte1, Byte2, due, {});
}

void Midi::MidiSendOnGrid(int Status, int Byte1, int Byte2, MidiClock::time_point due, const GridPoint& grid) {
    if (closed_) return;
    if (auto message = PackShortMessage(Status, Byte1, Byte2)) {
        if (grid.kind == GridPoint::Kind::None)
            port_.sendAt(*message, due);
        else
            port_.sendOnGrid(*message, due, grid);
        tellObservers(Status, Byte1, Byte2, due);
    }
}

void Midi::MidiPlaced(int Status, int Byte1, int Byte2, MidiClock::time_point due) {
    if (closed_) return;
    if (auto message = PackShortMessage(Status, Byte1, Byte2)) {
        port_.passed(*message, due);
        tellObservers(Status, Byte1, Byte2, due);
    }
}

void Midi::tellObservers(int Status, int Byte1, int Byte2, MidiClock::time_point due) const {
    // Observers run in the order they were added. One must not call observeSent() from here, since
    // growing the vector would invalidate this loop's iterators.
    for (const auto& observer : observers_)
        observer({Status, Byte1, Byte2}, due);
}

void Midi::MidiSend(const ShortMessage& m) { MidiSend(m.status, m.byte1, m.byte2); }

void Midi::MidiClose() {
    port_.close();
    open_ = false;
    // Nothing sets this back, so a MidiOpen() after the close does not let messages through again.
    closed_ = true;
}

} // namespace tambrel
