#include "midi/MidiParser.h"

namespace tambrel {

int DataBytesAfter(std::uint8_t status) {
    if (IsChannelStatus(status)) {
        const unsigned kind = status & 0xF0u;
        return (kind == 0xC0u || kind == 0xD0u) ? 1 : 2; // Program Change and Channel Pressure: one
    }
    switch (status) {
    case 0xF1: // MIDI Time Code quarter frame
    case 0xF3: // Song Select
        return 1;
    case 0xF2: // Song Position Pointer
        return 2;
    case 0xF6: // Tune Request
    case 0xF8: // Timing Clock
    case 0xFA: // Start
    case 0xFB: // Continue
    case 0xFC: // Stop
    case 0xFE: // Active Sensing
    case 0xFF: // Reset
        return 0;
    default: // SysEx, End of SysEx and the undefined 0xF4, 0xF5, 0xF9, 0xFD
        return kNoMessage;
    }
}

void MidiParser::reset() {
    collecting_ = false;
    needed_ = 0;
    running_ = 0;
    sysEx_ = false;
}

const ParsedMessage* MidiParser::take(std::uint8_t byte) {
    if (IsRealTime(byte)) {
        // Around whatever is being collected, which goes on after it.
        if (DataBytesAfter(byte) == kNoMessage) return nullptr;
        realTime_ = {{byte, 0, 0}, 1};
        return &realTime_;
    }
    if (IsStatusByte(byte)) {
        // Whatever was not whole yet is cut short.
        collecting_ = false;
        sysEx_ = byte == 0xF0;
        // Only a channel message sets up running status; any other status ends it.
        running_ = IsChannelStatus(byte) ? byte : 0;
        const int needed = DataBytesAfter(byte);
        if (needed == kNoMessage) return nullptr;
        message_ = {{byte, 0, 0}, 1};
        needed_ = needed;
        collecting_ = true;
    } else {
        if (sysEx_) return nullptr;
        if (!collecting_) {
            if (running_ == 0) return nullptr; // a stray data byte: nothing claims it
            message_ = {{running_, 0, 0}, 1};
            needed_ = DataBytesAfter(running_);
            collecting_ = true;
        }
        message_.bytes[message_.length++] = byte;
        --needed_;
    }
    if (!collecting_ || needed_ > 0) return nullptr;
    collecting_ = false;
    return &message_;
}

void MidiParser::endOfPacket() {
    // A message is whole within its packet; SysEx and running status go on in the next one.
    collecting_ = false;
}

} // namespace tambrel
