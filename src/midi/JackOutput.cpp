#include "midi/JackOutput.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <chrono>
#include <optional>
#include <thread>

#include "midi/InputReceiver.h"
#include "midi/MessageRing.h"
#include "midi/QueueRoom.h"

namespace tambrel {

namespace {

// What the process callback keeps waiting for their frames: the timed messages of the steps under
// way (a step hands over its Note On and Note Off), and the messages sent at once that one cycle
// writes. A burst larger than that waits in the ring, and goes out over the next cycles in order.
constexpr std::size_t kWaitingTimed = 128;
constexpr std::size_t kWaitingAtOnce = 256;

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The longest a close waits for the messages sent before it to reach the port.
constexpr std::chrono::seconds kDrainLimit{1};
constexpr const char* kPortName = "out";
constexpr const char* kInputPortName = "in";
// More messages than this passing through in one cycle go to the window's thread, which sends them.
constexpr std::size_t kThruPerCycle = 1024;

// The transport's question before it starts rolling, in the process thread.
int Sync(jack_transport_state_t state, jack_position_t*, void* arg) {
    return static_cast<const JackOutput*>(arg)->readyToRoll(state == JackTransportStarting) ? 1 : 0;
}

} // namespace

struct JackOutput::Queue {
    MessageRing ring;
    // The process callback's alone once the client is active.
    CycleQueue waiting{kWaitingTimed, kWaitingAtOnce};
};

// The messages of one cycle that pass through, in the order (and so the frames) they came in, and
// the notes of the MIDI clock's steps that the cycle plays among them.
struct JackOutput::Thru final : InputReceiver::ThruSink {
    struct Entry {
        std::uint32_t frame;
        InputMessage message;
        bool own; // a step's note: the window's thread learns of it with its clock
    };
    explicit Thru(ClockSteps& clockSteps) : steps(clockSteps) {}
    ClockSteps& steps;
    QueueRoom<Entry> entries{kThruPerCycle};
    std::size_t count = 0;
    std::size_t written = 0; // of these, the ones already written into the output
    std::uint32_t frame = 0; // the frame of the event being read
    bool passes = false;     // the output leads somewhere in this cycle

    bool add(std::uint32_t at, const InputMessage& message, bool own) noexcept {
        if (count == entries.size()) return false;
        entries[count++] = {at, message, own};
        return true;
    }
    // Where the clock's steps put their notes: among the cycle's other messages, at their frames.
    auto place() noexcept {
        return [this](std::uint32_t at, const std::array<std::uint8_t, 3>& bytes) noexcept {
            InputMessage note;
            note.bytes = bytes;
            note.length = static_cast<std::uint8_t>(bytes.size());
            return add(at, note, true);
        };
    }

    bool write(const InputMessage& message) noexcept override {
        if (!passes) return false;
        endNoteUpTo(frame);
        return add(frame, message, false);
    }
    void clock(ClockMessage& message) noexcept override { steps.received(message, frame, passes, place()); }
    // A step's note whose hold is over by `upTo` ends there, in the order of the frames.
    void endNoteUpTo(std::uint32_t upTo) noexcept { steps.endUpTo(upTo, place()); }
    // Writes those due at `frame` or before into the output, in order; a message the buffer does
    // not take goes to the window's thread instead.
    void writeUpTo(void* buffer, std::uint32_t upTo) noexcept {
        for (; written < count && entries[written].frame <= upTo; ++written) {
            Entry& entry = entries[written];
            entry.message.passed =
                jack_midi_event_write(buffer, entry.frame, entry.message.bytes.data(), entry.message.length) == 0;
        }
    }
};

JackOutput::JackOutput(std::string clientName)
    : connection_(std::move(clientName)), queue_(std::make_unique<Queue>()),
      thru_(std::make_unique<Thru>(clockSteps_)) {}

JackOutput::~JackOutput() {
    closeInput();
    close();
}

std::optional<std::vector<std::string>> JackOutput::list() {
    if (connection_.serverGone()) close();
    return connection_.list();
}

bool JackOutput::open(const std::string& portName) {
    if (inputOpen_ && active_ && !connection_.serverGone()) return reconnect(portName);
    // Every port gets a client of its own: nothing of the last connection stays.
    if (active_ || connection_.serverGone()) close();
    jack_client_t* client = connection_.client();
    if (!client) return false;
    if (!activate() || jack_connect(client, jack_port_name(port_), portName.c_str()) != 0) {
        close();
        return false;
    }
    connected_ = true;
    outConnected_ = true;
    return true;
}

bool JackOutput::reconnect(const std::string& portName) {
    if (connected_) drain();
    outConnected_ = false;
    connected_ = false;
    jack_port_disconnect(client_, port_);
    if (jack_connect(client_, jack_port_name(port_), portName.c_str()) != 0) return false;
    connected_ = true;
    outConnected_ = true;
    return true;
}

bool JackOutput::activate() {
    jack_client_t* client = connection_.client();
    port_ = jack_port_register(client, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port_) return false;
    // The process callback does not run yet: the queue is the sender's alone. What is left in it
    // is passed over rather than cleared: clearing writes the whole ring, and so the memory of a
    // queue sized for a burst would be held from the start.
    queue_->ring.skipAll();
    queue_->waiting.clear();
    client_ = client;
    sent_ = 0;
    written_ = 0;
    cycles_ = 0;
    if (jack_set_process_callback(client, &Process, this) != 0 || jack_set_sync_callback(client, &Sync, this) != 0 ||
        jack_activate(client) != 0)
        return false;
    active_ = true;
    return true;
}

bool JackOutput::sendAt(const std::uint8_t* bytes, std::size_t length, std::int64_t dueNs,
                        const GridPoint& grid) noexcept {
    if (!connected_ || connection_.serverGone() || length == 0 || length > 3) return false;
    // The client of the port may have gone while the server runs on: the connection went with it,
    // and a message written now reaches nobody (a Note Off then stays owed for the reconnect).
    if (jack_port_connected(port_) <= 0) return false;
    QueuedMessage message;
    message.dueNs = dueNs;
    message.grid = grid;
    message.length = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i)
        message.bytes[i] = bytes[i];
    if (!queue_->ring.push(message)) return false;
    ++sent_;
    return true;
}

int JackOutput::Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<JackOutput*>(arg);
    void* buffer = jack_port_get_buffer(self.port_, frames);
    jack_midi_clear_buffer(buffer);
    MessageRing& ring = self.queue_->ring;
    CycleQueue& waiting = self.queue_->waiting;
    self.readTransport(frames);
    self.clockSteps_.begin(frames, self.grid_.cycle().frameRate);
    QueuedMessage message;
    std::optional<JackCycle> cycle; // read once, for the input or the timed messages
    Thru& thru = *self.thru_;
    thru.count = 0;
    thru.written = 0;
    thru.passes = false;
    InputReceiver* receiver = nullptr;
    if (jack_port_t* in = self.in_.load(std::memory_order_acquire)) {
        receiver = self.receiver_.load(std::memory_order_acquire);
        if (receiver) self.readInput(in, frames, cycle, *receiver);
    }
    if (frames > 0) thru.endNoteUpTo(frames - 1);
    while (ring.peek(message)) {
        if (!waiting.take(message)) break;
        ring.pop();
    }
    const std::size_t written = waiting.writeCycle(
        [&] {
            if (!cycle) cycle = self.cycleNow(frames);
            return *cycle;
        },
        [&](std::uint32_t offset, const QueuedMessage& m) {
            // What passed through at or before this frame goes first: the buffer takes its events
            // in the order of their frames.
            thru.writeUpTo(buffer, offset);
            // A message the buffer does not take (full: the library says -ENOBUFS) waits with the
            // rest for the next cycle, in order; it always fits into the empty buffer of a new cycle.
            return jack_midi_event_write(buffer, offset, m.bytes.data(), m.length) == 0;
        },
        &self.grid_);
    thru.writeUpTo(buffer, frames);
    // The window's thread keeps the books of what passed, and sends what could not.
    for (std::size_t i = 0; i < thru.count; ++i)
        if (receiver && !thru.entries[i].own) receiver->handOver(thru.entries[i].message);
    self.written_.fetch_add(written, std::memory_order_release);
    self.cycles_.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackOutput::readTransport(jack_nframes_t frames) {
    jack_position_t position{};
    const jack_transport_state_t state = jack_transport_query(client_, &position);
    TransportCycle cycle;
    cycle.rolling = state == JackTransportRolling;
    cycle.starting = state == JackTransportStarting;
    cycle.bbt = (position.valid & JackPositionBBT) && position.beats_per_minute > 0 && position.ticks_per_beat > 0;
    if (cycle.bbt) {
        const double tick = (position.valid & JackTickDouble) ? position.tick_double : position.tick;
        cycle.beats = BeatsSinceStart(position.bar, position.beat, tick, position.ticks_per_beat,
                                      position.beats_per_bar, position.bar_start_tick);
        cycle.bpm = position.beats_per_minute;
        cycle.beatsPerBar = position.beats_per_bar;
    }
    cycle.frameRate = position.frame_rate;
    cycle.frame = position.frame;
    cycle.frames = frames;
    grid_.begin(cycle);
    transport_.publish({cycle, cycleNow(frames).startNs, grid_.epoch()});
}

bool JackOutput::readyToRoll(bool starting) const noexcept {
    if (!starting || !holdStarts_.load(std::memory_order_acquire)) return true;
    return readyEpoch_.load(std::memory_order_acquire) == grid_.epoch();
}

void JackOutput::holdTransportStarts(bool hold) noexcept {
    holdStarts_.store(hold, std::memory_order_release);
    if (!hold) readyEpoch_.store(kNotReady, std::memory_order_release);
}

void JackOutput::readyToStart(std::uint32_t epoch) noexcept { readyEpoch_.store(epoch, std::memory_order_release); }

std::optional<TransportState> JackOutput::transport() const {
    TransportState state;
    if (!active_ || connection_.serverGone() || !transport_.read(state)) return std::nullopt;
    return state;
}

void JackOutput::readInput(jack_port_t* in, jack_nframes_t frames, std::optional<JackCycle>& cycle,
                           InputReceiver& receiver) {
    void* buffer = jack_port_get_buffer(in, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    if (count == 0) return;
    if (!cycle) cycle = cycleNow(frames);
    // Straight through only while the output leads somewhere; else the window's thread sends, and
    // what goes nowhere stays owed as the panel's own messages do.
    thru_->passes = outConnected_.load(std::memory_order_acquire) && jack_port_connected(port_) > 0;
    const jack_nframes_t cycleFrame = jack_last_frame_time(client_);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        const std::int64_t timeNs =
            cycle->startNs + (frames ? cycle->periodNs * static_cast<std::int64_t>(event.time) / frames : 0);
        thru_->frame = event.time;
        receiver.receive({event.buffer, event.size}, timeNs, cycleFrame + event.time, thru_.get());
    }
}

JackCycle JackOutput::cycleNow(jack_nframes_t frames) const {
    const std::int64_t now = SteadyNs();
    jack_nframes_t cycleFrames = 0;
    jack_time_t startUs = 0, nextUs = 0;
    float periodUs = 0;
    if (jack_get_cycle_times(client_, &cycleFrames, &startUs, &nextUs, &periodUs) != 0 || nextUs <= startUs) {
        const jack_nframes_t rate = jack_get_sample_rate(client_);
        return {now, rate ? static_cast<std::int64_t>(frames) * 1'000'000'000 / rate : 0, frames};
    }
    // JACK's clock to the steady clock: how far into the cycle it is now, on JACK's clock.
    const jack_time_t jackNow = jack_get_time();
    const auto into = jackNow > startUs ? static_cast<std::int64_t>(jackNow - startUs) * 1000 : 0;
    return {now - into, static_cast<std::int64_t>(nextUs - startUs) * 1000, frames};
}

void JackOutput::drain() {
    if (sent_ == 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    const auto waiting = [&] { return !connection_.serverGone() && std::chrono::steady_clock::now() < deadline; };
    while (written_.load(std::memory_order_acquire) < sent_ && waiting())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The cycle that wrote the last messages ends and the next one too: by then the server has
    // passed them on to the port.
    const std::uint64_t cycle = cycles_.load(std::memory_order_acquire);
    while (cycles_.load(std::memory_order_acquire) < cycle + 2 && waiting())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void JackOutput::close() {
    if (connected_ && !connection_.serverGone()) drain();
    if (inputOpen_ && !connection_.serverGone()) {
        // The input keeps the client: the output only lets go of its port's connection.
        outConnected_ = false;
        connected_ = false;
        jack_port_disconnect(client_, port_);
        return;
    }
    closeClient();
}

void JackOutput::closeClient() {
    // The process callback has stopped once the client is freed; only then do the ports go.
    connection_.disconnect();
    port_ = nullptr;
    client_ = nullptr;
    active_ = false;
    connected_ = false;
    outConnected_ = false;
    in_ = nullptr;
    receiver_ = nullptr;
    inPort_ = nullptr;
    inputOpen_ = false;
}

std::optional<std::vector<std::string>> JackOutput::listSources() {
    if (connection_.serverGone()) close();
    return connection_.listSources();
}

bool JackOutput::openInput(const std::string& source, InputReceiver& receiver) {
    closeInput();
    if (connection_.serverGone()) closeClient();
    jack_client_t* client = connection_.client();
    if (!client) return false;
    jack_port_t* from = jack_port_by_name(client, source.c_str());
    if (!from || jack_port_is_mine(client, from)) return false;
    if (!active_ && !activate()) {
        closeClient();
        return false;
    }
    inPort_ = jack_port_register(client, kInputPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!inPort_) {
        if (!connected_) closeClient();
        return false;
    }
    inputOpen_ = true;
    receiver_.store(&receiver, std::memory_order_release);
    in_.store(inPort_, std::memory_order_release);
    if (jack_connect(client, source.c_str(), jack_port_name(inPort_)) != 0) {
        closeInput();
        return false;
    }
    return true;
}

void JackOutput::closeInput() {
    if (!inputOpen_) return;
    in_.store(nullptr, std::memory_order_release);
    inputOpen_ = false;
    if (!connection_.serverGone()) {
        waitForCycle();
        jack_port_unregister(client_, inPort_);
    }
    inPort_ = nullptr;
    receiver_.store(nullptr, std::memory_order_release);
    if (!connected_) closeClient();
}

void JackOutput::waitForCycle() {
    // The cycle under way may still read the port; the one after it begins without it.
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    const std::uint64_t cycle = cycles_.load(std::memory_order_acquire);
    while (cycles_.load(std::memory_order_acquire) < cycle + 2 && !connection_.serverGone() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace tambrel
