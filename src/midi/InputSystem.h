#pragma once

#include "midi/PortSystem.h"

namespace tambrel {

// The MIDI systems behind the panel's input: the ports that send (the sources, in the same order
// of systems as the output's lists), and one of them open for receiving. What comes in goes to the
// InputReceiver that the implementation was given. Implementations catch every failure of the MIDI
// system, as the output's do: a source that will not open gives false.
class InputSystem {
public:
    virtual ~InputSystem() = default;
    virtual PortLists listSources() = 0;
    // Closes the source that is open, if any, and opens `source`.
    virtual bool openSource(const PortRef& source) = 0;
    // Stops receiving: once it returns, nothing more of the source reaches the receiver.
    virtual void closeSource() = 0;
    // False when the open source's connection is gone without its port leaving the lists (its
    // MIDI system restarted between two looks): the port is then opened again.
    virtual bool sourceAlive() const { return true; }
};

} // namespace tambrel
