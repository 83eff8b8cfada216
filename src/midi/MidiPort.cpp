/*
 * Undoes the packing of short messages, so that the recording port can show its log as plain
 * numbers.
 */
#include "midi/MidiPort.h"

#include <ostream>

namespace tambrel {

ShortMessage Unpack(std::uint32_t message) {
    // 0x643C90 gives 144, 60 and 100; the top byte is ignored.
    return {static_cast<int>(message & 0xFFu), static_cast<int>((message >> 8) & 0xFFu),
            static_cast<int>((message >> 16) & 0xFFu)};
}

bool RecordingPort::open(int deviceId) {
    openedDevice = deviceId;
    return true;
}

std::vector<ShortMessage> RecordingPort::messages() const {
    std::vector<ShortMessage> out;
    out.reserve(sent.size());
    for (auto m : sent)
        out.push_back(Unpack(m));
    return out;
}

} // namespace tambrel
