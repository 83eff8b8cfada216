/*
 * Keeps a chosen MIDI source open across changes of the port lists. Fresh lists are stored in
 * lists_ first, because awaited() resolves the wanted name or number against them and openAwaited
 * then opens the result. While the input waits, state_.port holds the name to look for, and each
 * later portsChanged tries again.
 */
#include "midi/InputPort.h"

#include <algorithm>

#include "midi/PortNames.h"

namespace tambrel {

InputPort::InputPort(InputSystem& system, OwnPort ownPort) : system_(system), ownPort_(std::move(ownPort)) {}

PortLists InputPort::listed() { return WithoutPorts(system_.listSources(), ownPort_); }

const PortLists& InputPort::ports() {
    if (!everListed_) {
        lists_ = listed();
        everListed_ = true;
    }
    return lists_;
}

bool InputPort::start() {
    if (closed_ || choice_.empty()) return false;
    lists_ = listed();
    everListed_ = true;
    if (choice_.name.empty()) awaitedDevice_ = choice_.device;
    state_ = {InputStatus::Waiting, choice_.name.empty() ? "device " + std::to_string(*choice_.device) : choice_.name};
    return openAwaited();
}

std::optional<PortRef> InputPort::awaited() const {
    if (!awaitedDevice_) return FindPort(lists_, state_.port);
    // Port n of the first system that has that many; from then on it is followed by its name.
    if (*awaitedDevice_ < 0) return std::nullopt;
    const auto n = static_cast<std::size_t>(*awaitedDevice_);
    // The number is not reduced by the ports of systems passed over: with systems of 1 and 3
    // ports, number 2 skips the first system and picks the third port of the second.
    for (std::size_t s = 0; s < lists_.size(); ++s)
        if (n < lists_[s].ports.size()) return PortRef{s, n, lists_[s].ports[n]};
    return std::nullopt;
}

bool InputPort::openAwaited() {
    const auto source = awaited();
    if (!source || !openRef(*source)) return false;
    // Dropped only after a successful open, so a failed attempt goes on looking for the number. By
    // now openRef has put the port's name in state_, which awaited() uses from here on.
    awaitedDevice_.reset();
    return true;
}

InputPort::Change InputPort::portsChanged(PortLists sources) {
    lists_ = WithoutPorts(std::move(sources), ownPort_);
    everListed_ = true;
    if (closed_ || state_.status == InputStatus::None) return Change::None;
    if (current_) {
        const auto& names =
            current_->system < lists_.size() ? lists_[current_->system].ports : std::vector<std::string>{};
        const auto it = std::find(names.begin(), names.end(), current_->name);
        if (it != names.end() && system_.sourceAlive()) {
            // Other ports coming or going can move this one within its list, so only its index is
            // refreshed and the connection stays open.
            current_->index = static_cast<std::size_t>(it - names.begin());
            return Change::None;
        }
        // Gone (unplugged, its client ended, its server stopped), or back already on a new server.
        closeCurrent();
        // Only the status changes: state_.port keeps the name that openAwaited looks for next.
        state_.status = InputStatus::Waiting;
        return openAwaited() ? Change::Reopened : Change::Lost;
    }
    return openAwaited() ? Change::Reopened : Change::None;
}

bool InputPort::switchTo(const PortRef& source) {
    if (closed_) return false;
    closeCurrent();
    const std::string seen = SeenPortName(lists_, source);
    choice_ = {seen, std::nullopt};
    awaitedDevice_.reset();
    if (openRef(source)) return true;
    // Waiting under the seen name lets a later portsChanged retry the open.
    state_ = {InputStatus::Waiting, seen};
    return false;
}

void InputPort::switchOff() {
    closeCurrent();
    choice_ = {};
    awaitedDevice_.reset();
    state_ = {};
}

void InputPort::close() {
    closeCurrent();
    closed_ = true;
}

bool InputPort::openRef(const PortRef& source) {
    if (!system_.openSource(source)) return false;
    current_ = source;
    state_ = {InputStatus::Open, SeenPortName(lists_, source)};
    return true;
}

void InputPort::closeCurrent() {
    // The system is told to close only while a source is open, so a repeated call does nothing.
    if (current_) system_.closeSource();
    current_.reset();
}

} // namespace tambrel
