#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tambrel {

// The one way out to the synthesizer: a MIDI output device chosen by its number. The panel only
// sends; nothing ever comes back. Implementations turn every platform error into "not open" and
// never let an exception escape.
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // Opens output device `deviceId` (counting from 0). False when there is no such device.
    virtual bool open(int deviceId) = 0;
    // Puts one packed short message (status in the low byte, then the two data bytes) on the wire.
    virtual void send(std::uint32_t message) = 0;
    virtual void close() = 0;
};

// A port that is never open: every message goes nowhere.
class NullPort final : public MidiPort {
public:
    bool open(int) override { return false; }
    void send(std::uint32_t) override {}
    void close() override {}
};

// One short message as its three numbers, for reading what went out.
struct ShortMessage {
    int status = 0;
    int byte1 = 0;
    int byte2 = 0;
    friend bool operator==(const ShortMessage&, const ShortMessage&) = default;
};

ShortMessage Unpack(std::uint32_t message);

// Keeps every packed message handed to it once it is open, in order; like a real port, it puts
// nothing on the wire before it is opened.
class RecordingPort final : public MidiPort {
public:
    bool open(int deviceId) override;
    void send(std::uint32_t message) override {
        if (openedDevice >= 0) sent.push_back(message);
    }
    void close() override {
        closed = true;
        if (whenClosed) whenClosed();
    }

    std::vector<ShortMessage> messages() const;
    void clear() { sent.clear(); }

    std::vector<std::uint32_t> sent;
    int openedDevice = -1;
    bool closed = false;
    // Runs at the close, to look at what else had happened by then.
    std::function<void()> whenClosed;
};

} // namespace tambrel
