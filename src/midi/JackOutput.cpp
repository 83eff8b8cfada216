#include "midi/JackOutput.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

namespace tambrel {

namespace {

// One message as it waits for the process callback.
struct QueuedMessage {
    std::int64_t dueNs = kDueAtOnce;
    std::uint8_t length = 0;
    std::array<std::uint8_t, 3> bytes{};
};

constexpr std::size_t kQueueBytes = 65536; // 4096 messages

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The longest a close waits for the messages sent before it to reach the port.
constexpr std::chrono::seconds kDrainLimit{1};
constexpr const char* kPortName = "out";

} // namespace

struct JackOutput::Queue {
    Queue() : ring(jack_ringbuffer_create(kQueueBytes)) {}
    ~Queue() {
        if (ring) jack_ringbuffer_free(ring);
    }
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    jack_ringbuffer_t* ring;
};

JackOutput::JackOutput(std::string clientName)
    : connection_(std::move(clientName)), queue_(std::make_unique<Queue>()) {}

JackOutput::~JackOutput() { close(); }

std::optional<std::vector<std::string>> JackOutput::list() {
    if (connection_.serverGone()) close();
    return connection_.list();
}

bool JackOutput::open(const std::string& portName) {
    // Every port gets a client of its own: nothing of the last connection stays.
    if (active_ || connection_.serverGone()) close();
    jack_client_t* client = connection_.client();
    if (!client || !queue_->ring) return false;
    if (!activate() || jack_connect(client, jack_port_name(port_), portName.c_str()) != 0) {
        close();
        return false;
    }
    connected_ = true;
    return true;
}

bool JackOutput::activate() {
    jack_client_t* client = connection_.client();
    port_ = jack_port_register(client, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port_) return false;
    // The process callback does not run yet: the queue is the sender's alone.
    jack_ringbuffer_reset(queue_->ring);
    client_ = client;
    sent_ = 0;
    written_ = 0;
    cycles_ = 0;
    if (jack_set_process_callback(client, &Process, this) != 0 || jack_activate(client) != 0) return false;
    active_ = true;
    return true;
}

bool JackOutput::sendAt(const std::uint8_t* bytes, std::size_t length, std::int64_t dueNs) noexcept {
    if (!connected_ || connection_.serverGone() || length == 0 || length > 3) return false;
    // The client of the port may have gone while the server runs on: the connection went with it,
    // and a message written now reaches nobody (a Note Off then stays owed for the reconnect).
    if (jack_port_connected(port_) <= 0) return false;
    QueuedMessage message;
    message.dueNs = dueNs;
    message.length = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i)
        message.bytes[i] = bytes[i];
    if (jack_ringbuffer_write_space(queue_->ring) < sizeof message) return false;
    jack_ringbuffer_write(queue_->ring, reinterpret_cast<const char*>(&message), sizeof message);
    ++sent_;
    return true;
}

int JackOutput::Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<JackOutput*>(arg);
    void* buffer = jack_port_get_buffer(self.port_, frames);
    jack_midi_clear_buffer(buffer);
    jack_ringbuffer_t* ring = self.queue_->ring;
    std::uint64_t written = self.written_.load(std::memory_order_relaxed);
    QueuedMessage message;
    std::optional<JackCycle> cycle; // read once, for the first timed message
    std::uint32_t last = 0;
    while (jack_ringbuffer_read_space(ring) >= sizeof message) {
        jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&message), sizeof message);
        if (message.dueNs != kDueAtOnce && !cycle) cycle = self.cycleNow(frames);
        const auto offset = FrameOffset(message.dueNs, cycle.value_or(JackCycle{}), last);
        if (!offset) break; // due in a later cycle: it and the messages behind it wait
        // A message the buffer does not take (full: the library says -ENOBUFS) waits with the rest
        // for the next cycle, in order; it always fits into the empty buffer of a new cycle.
        if (jack_midi_event_write(buffer, *offset, message.bytes.data(), message.length) != 0) break;
        jack_ringbuffer_read_advance(ring, sizeof message);
        last = *offset;
        ++written;
    }
    self.written_.store(written, std::memory_order_release);
    self.cycles_.fetch_add(1, std::memory_order_release);
    return 0;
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
    // The process callback has stopped once the client is freed; only then does the port go.
    connection_.disconnect();
    port_ = nullptr;
    client_ = nullptr;
    active_ = false;
    connected_ = false;
}

} // namespace tambrel
