#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/ClockSteps.h"
#include "midi/CycleQueue.h"
#include "midi/FrameOffset.h"
#include "midi/JackPorts.h"
#include "midi/LatestValue.h"
#include "midi/TransportGrid.h"

struct _jack_client;
struct _jack_port;

namespace tambrel {

class InputReceiver;

// The panel's own JACK client for sending: one MIDI output port, connected to the input port the
// panel sends to. Messages reach the process callback through a lock-free queue in the order sent;
// it writes them into the port's buffer as CycleQueue places them: a message sent at once at the
// start of the next cycle, ahead of the timed messages that wait, a timed one at its own frame of
// the cycle it is due in (see FrameOffset), a message on the transport's grid where the transport's
// position puts it (see TransportGrid). The callback reads the JACK transport in every cycle and
// publishes it for the window's thread; the panel never becomes its timebase master. When the
// server goes away the client is never called again, apart from the one close that frees it: the
// panel lives on, and the next open connects to whatever server runs then.
// The same client holds the panel's MIDI input, a second port "in": its process callback reads the
// input's events first, writes the messages that pass through into the same cycle's output at the
// frames they came in (no latency added), and hands the rest to the window's thread; a step of the
// MIDI clock planned ahead plays in the same way, at the frame of the clock that begins it (see
// ClockSteps). The client stays while either port is in use.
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
    bool sendAt(const std::uint8_t* bytes, std::size_t length, std::int64_t dueNs, const GridPoint& grid = {}) noexcept;
    // The transport as the last cycle saw it; empty while no client is active.
    std::optional<TransportState> transport() const;
    // While the sequencer follows the transport, a start waits (a few cycles, never more than the
    // server's sync timeout) until the step the transport starts on has been handed over, so that
    // its Note On too is on its frame; readyToStart tells so for the transport's epoch then.
    void holdTransportStarts(bool hold) noexcept;
    void readyToStart(std::uint32_t epoch) noexcept;
    // The process thread's answer to the transport that is about to start (or not).
    bool readyToRoll(bool starting) const noexcept;
    // Where the sequencer hands over the MIDI clock's next step, for the input's clocks to play.
    ClockSteps& clockSteps() noexcept { return clockSteps_; }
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
    // The client's connection, for the port watches to list through from their threads.
    JackPorts& connection() { return connection_; }

private:
    struct Queue;
    struct Thru;
    static int Process(std::uint32_t frames, void* self);
    // The cycle under way, for the process callback.
    JackCycle cycleNow(std::uint32_t frames) const;
    // Reads the transport at the cycle's start, for the grid and the window's thread.
    void readTransport(std::uint32_t frames);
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
    ClockSteps clockSteps_;                 // played by the process callback
    std::unique_ptr<Thru> thru_;            // the process callback's own
    std::uint64_t sent_ = 0;                // messages queued since the activation
    std::atomic<std::uint64_t> written_{0}; // of these, the ones the process callback has written
    std::atomic<std::uint64_t> cycles_{0};  // process cycles since the activation
    TransportGrid grid_;                    // the process callback's
    LatestValue<TransportState> transport_;
    static constexpr std::uint32_t kNotReady = 0xFFFFFFFFu;
    std::atomic<bool> holdStarts_{false};
    std::atomic<std::uint32_t> readyEpoch_{kNotReady};
};

} // namespace tambrel
