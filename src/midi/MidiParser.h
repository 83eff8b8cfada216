#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tambrel {

// One whole message of the input: a channel message (its status and one or two data bytes), a
// system common message or a real-time byte.
struct ParsedMessage {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;
    std::uint8_t status() const { return bytes[0]; }
};

// How many data bytes follow a status byte; empty for a status that starts no message the panel
// reads (SysEx, End of SysEx, the undefined ones).
inline constexpr int kNoMessage = -1;
int DataBytesAfter(std::uint8_t status);

inline constexpr bool IsStatusByte(std::uint8_t byte) { return byte >= 0x80; }
inline constexpr bool IsRealTime(std::uint8_t status) { return status >= 0xF8; }
inline constexpr bool IsChannelStatus(std::uint8_t status) { return status >= 0x80 && status < 0xF0; }

// Reads the bytes that a MIDI input delivers, packet by packet (a JACK event, a message of the
// MIDI library), into whole messages, whatever the sender put there:
//  - running status: data bytes without a status byte continue the last channel message's kind;
//  - SysEx is skipped up to its end (or the next status byte), across packets, and so is any data
//    byte that no status byte claims;
//  - a real-time byte is a message of its own wherever it falls, even inside another message,
//    which goes on around it;
//  - a message cut short (a status byte before its data bytes are all there, or the end of the
//    packet) is dropped.
// A byte of 128 or more is never taken as a data byte. No allocation: it runs on the thread of the
// input, realtime on JACK.
class MidiParser {
public:
    template <typename OnMessage> void packet(std::span<const std::uint8_t> bytes, OnMessage&& onMessage) {
        for (const std::uint8_t byte : bytes)
            if (const ParsedMessage* message = take(byte)) onMessage(*message);
        endOfPacket();
    }
    // A new source: nothing of the last one's stream carries over.
    void reset();

private:
    // The message that this byte completes, if any.
    const ParsedMessage* take(std::uint8_t byte);
    void endOfPacket();

    ParsedMessage message_;
    ParsedMessage realTime_;
    int needed_ = 0;           // data bytes the message being collected still waits for
    bool collecting_ = false;  // a status byte was read and its message is not whole yet
    std::uint8_t running_ = 0; // the status that data bytes without one continue; 0: none
    bool sysEx_ = false;
};

} // namespace tambrel
