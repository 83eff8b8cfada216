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

class InputReceiver;

// The panel's own JACK client for sending: one MIDI output port, connected to the input port the
// panel sends to. Messages wait in a lock-free queue in the order sent; the client's process
// callback writes them into the port's buffer: a message sent at once at the start of the next
// cycle, a timed one at its own frame of the cycle it is due in (see FrameOffset), never before
// the message sent before it. A message due in a later cycle waits there, and those behind it
// with it. When the server
// goes away the client is never called again, apart from the one close that frees it: the panel
// lives on, and the next open connects to whatever server runs then.
// The same client holds the panel's MIDI input, a second port "in": its process callback reads the
// input's events first, writes the messages that pass through into the same cycle's output at the
// frames they came in (no latency added), and hands the rest to the window's thread. The client
// stays while either port is in use.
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

    // JACK's MIDI output ports: the sources the input can read. Empty when no server can be reached.
    std::optional<std::vector<std::string>> listSources();
    // Closes the input that is open and connects the output port `source` of another client (its
    // full name) to the input port; every event that arrives goes to `receiver`, on the process
    // callback's thread. A port of this client's own is refused: its output fed back would loop.
    bool openInput(const std::string& source, InputReceiver& receiver);
    // Once it returns, the process callback reads the input no more.
    void closeInput();
    // False once the input's connection went with its server.
    bool inputAlive() const { return inputOpen_ && !connection_.serverGone(); }

private:
    struct Queue;
    struct Thru;
    static int Process(std::uint32_t frames, void* self);
    // The cycle under way, for the process callback.
    JackCycle cycleNow(std::uint32_t frames) const;
    bool activate();
    void drain();
    // Reads the cycle's input events; the messages that pass through wait in thru_ for their frames.
    // The cycle's times are read for the first event.
    void readInput(_jack_port* in, std::uint32_t frames, std::optional<JackCycle>& cycle, InputReceiver& receiver);
    // Waits until the process callback has begun a cycle after this call.
    void waitForCycle();
    // Moves the output to another port while the input keeps the client.
    bool reconnect(const std::string& portName);
    void closeClient();

    JackPorts connection_;
    std::unique_ptr<Queue> queue_;
    _jack_port* port_ = nullptr;
    _jack_client* client_ = nullptr; // the active client, for the process callback's cycle times
    bool active_ = false;
    bool connected_ = false;
    std::atomic<bool> outConnected_{false}; // for the process callback: thru may go out
    _jack_port* inPort_ = nullptr;
    std::atomic<_jack_port*> in_{nullptr}; // the input port while the process callback reads it
    std::atomic<InputReceiver*> receiver_{nullptr};
    bool inputOpen_ = false;
    std::unique_ptr<Thru> thru_;            // the process callback's own
    std::uint64_t sent_ = 0;                // messages queued since the activation
    std::atomic<std::uint64_t> written_{0}; // of these, the ones the process callback has written
    std::atomic<std::uint64_t> cycles_{0};  // process cycles since the activation
};

} // namespace tambrel
