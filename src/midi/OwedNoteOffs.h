#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace tambrel {

// The Note Offs that the synthesizer still waits for: notes whose Note On reached the port and
// whose Note Off was sent while the output was lost. Without them a note that was released while
// the port was away would sound on after it came back.
class OwedNoteOffs {
public:
    // Every message the output was handed, and whether it reached the port.
    void sent(std::uint32_t message, bool delivered);
    // The Note Offs owed now, packed, by channel and note. Each stays owed until a Note Off of its
    // note reaches the port.
    std::vector<std::uint32_t> messages() const;

private:
    static constexpr int kChannels = 16;
    static constexpr int kNotes = 128;
    std::array<std::bitset<kNotes>, kChannels> sounding_; // Note On reached the port, no Note Off yet
    std::array<std::bitset<kNotes>, kChannels> owed_;
};

} // namespace tambrel
