#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/FrameOffset.h"
#include "midi/JackPorts.h"

struct _jack_client;
struct _jack_port;

namespace tambrel {

// The panel's own JACK client for sending: one MIDI output port, connected to the input port the
// panel sends to. Messages wait in a lock-free queue in the order sent; the client's process
// callback writes them into the port's buffer: a message sent at once at the start of the next
// cycle, a timed one at its own frame of the cycle it is due in (see FrameOffset), never before
// the message sent before it. A message due in a later cycle waits there, and those behind it
// with it. When the server
// goes away the client is never called again, apart from the one close that frees it: the panel
// lives on, and the next open connects to whatever server runs then.
class JackOutput {
public:
    explicit JackOutput(std::string clientName);
    ~JackOutput();
    JackOutput(const JackOutput&) = delete;
    JackOutput& operator=(const JackOutput&) = delete;

    // JACK's MIDI input ports; empty when no server can be reached.
    std::optional<std::vector<std::string>> list();
    // Closes what is open and connects the output to the input port of that full name.
    bool open(const std::string& portName);
    // One message of 1 to 3 bytes. False when it cannot reach the port: nothing is open, the
    // connection to the port is gone (its client ended), the server has gone, or the queue is
    // full (thousands of messages within one cycle).
    bool send(const std::uint8_t* bytes, std::size_t length) noexcept { return sendAt(bytes, length, kDueAtOnce); }
    // The same, due at `dueNs` (nanoseconds of the steady clock), or kDueAtOnce.
    bool sendAt(const std::uint8_t* bytes, std::size_t length, std::int64_t dueNs) noexcept;
    // Lets the messages sent so far reach the port (a few cycles at most), then closes.
    void close();

private:
    struct Queue;
    static int Process(std::uint32_t frames, void* self);
    // The cycle under way, for the process callback.
    JackCycle cycleNow(std::uint32_t frames) const;
    bool activate();
    void drain();

    JackPorts connection_;
    std::unique_ptr<Queue> queue_;
    _jack_port* port_ = nullptr;
    _jack_client* client_ = nullptr; // the active client, for the process callback's cycle times
    bool active_ = false;
    bool connected_ = false;
    std::uint64_t sent_ = 0;                // messages queued since the activation
    std::atomic<std::uint64_t> written_{0}; // of these, the ones the process callback has written
    std::atomic<std::uint64_t> cycles_{0};  // process cycles since the activation
};

} // namespace tambrel
