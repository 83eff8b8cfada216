#include "midi/OutputPort.h"

#include <algorithm>

#include "midi/PortNames.h"

namespace tambrel {

namespace {

constexpr std::size_t kMaxDeviceDigits = 9; // any more cannot name a device, and would overflow
// A refusing port is tried at least every this many watch ticks (seconds): a synthesizer that
// loads its sounds gets connected soon after it is ready, and a port that never accepts costs
// one try in a while.
constexpr int kMaxRetryGap = 4;

// Where `port` stands in its system's list now, by its name.
std::optional<std::size_t> IndexNow(const PortLists& lists, const PortRef& port) {
    if (port.system >= lists.size()) return std::nullopt;
    const auto& names = lists[port.system].ports;
    if (port.index < names.size() && names[port.index] == port.name) return port.index;
    auto it = std::find(names.begin(), names.end(), port.name);
    if (it == names.end()) return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
}

// True when a MIDI system that was missing in `before` is there in `now`.
bool SystemAppeared(const PortLists& before, const PortLists& now) {
    for (std::size_t s = 0; s < now.size(); ++s)
        if (now[s].available && (s >= before.size() || !before[s].available)) return true;
    return false;
}

} // namespace

OutputChoice OutputChoice::FromText(std::string_view text) {
    const bool digits = !text.empty() && text.size() <= kMaxDeviceDigits &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) return {{}, std::stoi(std::string(text))};
    return {std::string(text), std::nullopt};
}

OutputPort::OutputPort(PortSystem& system, MonitorTap* tap) : system_(system), tap_(tap) {}

void OutputPort::openAhead(int deviceId) {
    if (ahead_.valid()) return;
    aheadDevice_ = deviceId;
    ahead_ = std::async(std::launch::async, [this, deviceId] { return connect(deviceId); });
}

bool OutputPort::open(int deviceId) {
    bool opened = false;
    if (ahead_.valid()) {
        opened = ahead_.get(); // joined here: the connection is complete before anything is sent
        if (aheadDevice_ != deviceId) opened = connect(deviceId);
    } else {
        opened = connect(deviceId);
    }
    changed();
    return opened;
}

bool OutputPort::connect(int deviceId) {
    started_ = true;
    closed_ = false;
    lists_ = WithoutPorts(system_.listPorts(), own_);
    if (!choice_.name.empty()) {
        await(choice_.name);
        if (auto port = FindPort(lists_, choice_.name)) openAwaited(*port);
    } else {
        device_ = choice_.device.value_or(deviceId);
        openDevice(device_);
    }
    // Nothing opened: let go of whatever the systems keep from listing.
    if (!current_) system_.closePort();
    return current_.has_value();
}

bool OutputPort::openDevice(int device) {
    state_ = {OutputStatus::NoOutput, {}};
    if (device < 0) return false;
    const auto n = static_cast<std::size_t>(device);
    std::optional<PortRef> refusing;
    for (std::size_t s = 0; s < lists_.size(); ++s) {
        if (n >= lists_[s].ports.size()) continue;
        const PortRef port{s, n, lists_[s].ports[n]};
        if (openRef(port)) return true;
        if (!refusing) refusing = port;
    }
    // Device n is there but refuses: from now on it is followed by its name, as if it had opened.
    if (refusing) {
        await(SeenPortName(lists_, *refusing));
        openAwaited(*refusing);
    }
    return false;
}

void OutputPort::send(std::uint32_t message) { handedOver(message, system_.deliver(message)); }

void OutputPort::sendAt(std::uint32_t message, MidiClock::time_point due) {
    handedOver(message, system_.deliverAt(message, due));
}

void OutputPort::handedOver(std::uint32_t message, bool delivered) {
    if (tap_) tap_->record(message, delivered);
    owed_.sent(message, delivered);
}

void OutputPort::close() {
    system_.closePort();
    current_.reset();
    closed_ = true;
    retrying_.store(false, std::memory_order_relaxed);
}

bool OutputPort::update(PortLists lists, bool now) {
    const bool appeared = SystemAppeared(lists_, lists);
    lists = WithoutPorts(std::move(lists), own_);
    // New lists are a new chance: the port may have come back, or others made room.
    now = now || lists != lists_;
    lists_ = std::move(lists);
    bool reopened = false;
    if (started_ && !closed_) {
        if (current_) {
            if (auto index = IndexNow(lists_, *current_)) {
                current_->index = *index;
            } else {
                // Gone (unplugged, its client ended, its server stopped): what is left of the
                // connection leads nowhere.
                system_.closePort();
                current_.reset();
                await(state_.port);
            }
        }
        if (!current_ && state_.status == OutputStatus::Waiting) {
            if (auto port = FindPort(lists_, state_.port)) {
                if (now || --retryIn_ <= 0) reopened = openAwaited(*port);
            } else {
                retryIn_ = 0; // gone: tried at once when it is listed again
                retryGap_ = 1;
            }
        } else if (!current_ && state_.status == OutputStatus::NoOutput) {
            deviceAwaited_ = deviceAwaited_ || appeared;
            if (deviceAwaited_) reopened = openDevice(device_);
        }
    }
    changed();
    return reopened;
}

bool OutputPort::switchTo(const PortRef& port) {
    if (closed_) return false;
    system_.closePort();
    current_.reset();
    started_ = true;
    const std::string seen = SeenPortName(lists_, port);
    choice_ = {seen, std::nullopt};
    await(seen);
    const bool opened = openAwaited(port);
    changed();
    return opened;
}

bool OutputPort::openRef(const PortRef& port) {
    if (!system_.openPort(port)) return false;
    current_ = port;
    state_ = {OutputStatus::Open, SeenPortName(lists_, port)};
    return true;
}

bool OutputPort::openAwaited(const PortRef& port) {
    if (openRef(port)) {
        retryIn_ = 0;
        retryGap_ = 1;
        return true;
    }
    retryIn_ = retryGap_;
    retryGap_ = std::min(2 * retryGap_, kMaxRetryGap);
    return false;
}

void OutputPort::await(std::string name) { state_ = {OutputStatus::Waiting, std::move(name)}; }

void OutputPort::changed() {
    const bool listed = state_.status == OutputStatus::Waiting && FindPort(lists_, state_.port).has_value();
    retrying_.store(started_ && !closed_ && !current_ && listed, std::memory_order_relaxed);
    if (observer_) observer_();
}

} // namespace tambrel
