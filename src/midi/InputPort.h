#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "midi/InputSystem.h"
#include "midi/OutputPort.h"

namespace tambrel {

enum class InputStatus {
    None,    // no input chosen: the panel receives nothing
    Open,    // receiving from `port`
    Waiting, // the port named `port` is absent; it is opened when it appears
};

struct InputState {
    InputStatus status = InputStatus::None;
    std::string port; // the open port's seen name, or the name waited for
    friend bool operator==(const InputState&, const InputState&) = default;
};

// The panel's MIDI input over the MIDI systems, followed by name as the output is: the chosen
// source is opened at the start; when it disappears from the systems' lists the panel goes on
// waiting for it, and opens it again when a port of that name comes back. Nothing chosen: it
// neither lists nor opens anything.
class InputPort {
public:
    // `ownPort` tells the ports of the panel's own (its output, fed back, would loop).
    using OwnPort = std::function<bool(std::string_view listedName)>;
    explicit InputPort(InputSystem& system, OwnPort ownPort = {});

    // Set before start: a port by the name the user sees, or a number of the sources' lists (port
    // n of the first system that has that many). Empty: none.
    void choose(OutputChoice choice) { choice_ = std::move(choice); }
    bool chosen() const { return state_.status != InputStatus::None || !choice_.empty(); }
    // Opens the chosen source. True when it opened.
    bool start();

    // What a change of the lists did to the input: the source went away, or opened again (after
    // going away, now or before). Either way what it held on is over.
    enum class Change { None, Lost, Reopened };
    // The sources' lists as the watch found them.
    Change portsChanged(PortLists sources);
    // Lists the sources now, as the user asks for it; the same as a change of the lists.
    Change rescan() { return portsChanged(listed()); }
    // The user's choice while running: the port becomes the awaited name. True when it opened.
    bool switchTo(const PortRef& source);
    // "None": closes the input; nothing is awaited.
    void switchOff();
    // At the end: closed for good.
    void close();

    const InputState& state() const { return state_; }
    // The sources as last seen, without the panel's own ports; listed now if never before.
    const PortLists& ports();
    const std::optional<PortRef>& current() const { return current_; }

private:
    PortLists listed();
    // The source to open while waiting: the awaited name, or port n while a number is awaited.
    std::optional<PortRef> awaited() const;
    bool openAwaited();
    bool openRef(const PortRef& source);
    void closeCurrent();

    InputSystem& system_;
    OwnPort ownPort_;
    OutputChoice choice_;
    PortLists lists_;
    bool everListed_ = false;
    std::optional<PortRef> current_;
    std::optional<int> awaitedDevice_;
    InputState state_;
    bool closed_ = false;
};

} // namespace tambrel
