/*
 * Converts between hex text, raw MIDI bytes and messages packed into 32 bits, so that tests can
 * write and compare MIDI data in readable form.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace tambrel::testing {

// "90 3C 40" -> its bytes.
inline std::vector<std::uint8_t> HexBytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    unsigned byte = 0;
    // Stops at the first token that is not hex, so "90 3C zz" gives two bytes; a value above FF
    // keeps its low eight bits.
    while (in >> std::hex >> byte)
        bytes.push_back(static_cast<std::uint8_t>(byte));
    return bytes;
}

// Bytes -> "90 3C 40".
inline std::string HexText(const std::uint8_t* bytes, std::size_t length) {
    std::string text;
    char two[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        text += (i ? " " : "") + std::string(two);
    }
    return text;
}

// A packed short message: status in the low byte, then the two data bytes.
constexpr std::uint32_t Packed(unsigned status, unsigned byte1, unsigned byte2) {
    // Packed(0x90, 60, 64) gives 0x403C90. Nothing is masked: an argument above 255 carries into
    // the next field.
    return status + 256u * byte1 + 65536u * byte2;
}
// Channels count from 0 to 15; a 16 would turn the note-off status 0x80 into 0x90, a note-on.
constexpr std::uint32_t PackedNoteOn(unsigned note, unsigned channel = 0) { return Packed(0x90 + channel, note, 64); }
constexpr std::uint32_t PackedNoteOff(unsigned note, unsigned channel = 0) { return Packed(0x80 + channel, note, 64); }

} // namespace tambrel::testing
