#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "midi/PortSystem.h"

namespace tambrel {

// A port's name as the user sees it: without the numbers that its MIDI system adds and that
// change from one plug-in or start to the next (the ALSA "client:port" pair, the port number and
// the duplicate marker "2- " of the Windows MIDI system).
std::string SeenPortName(MidiSystemKind kind, std::string_view listed, std::size_t index);

// The port that a name given by the user means: the first port listed under exactly that name,
// else the first whose seen name is that name (or that name without an ALSA number pair). One
// name never matches another that merely contains it. Empty when no port matches.
std::optional<PortRef> FindPort(const PortLists& lists, std::string_view wanted);

// Whether a listed port belongs to a panel: the client of that name (or, on JACK, of that name
// with the number the server appends to a second client of the name). A panel's own output port
// is never a source of its input: fed back, every message would go round for ever.
bool IsPanelsPort(std::string_view listed, std::string_view clientName);

// The lists without the ports for which `drop` answers true (none without it).
PortLists WithoutPorts(PortLists lists, const std::function<bool(std::string_view listedName)>& drop);

// The seen name of a port of the lists.
std::string SeenPortName(const PortLists& lists, const PortRef& port);

} // namespace tambrel
