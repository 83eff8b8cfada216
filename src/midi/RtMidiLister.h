#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midi/PortSystem.h"

namespace tambrel {

// Which ports a lister lists: those the panel's output can send to, or those its input can read.
enum class ListedPorts { Destinations, Sources };

class JackOutput;

// Lists the output ports of every MIDI system the panel uses (or their sources), with MIDI objects
// of its own that only list: use one per thread, never the port that sends. A system that is
// missing is tried again now and then, so one that starts later is found. JACK is the exception:
// it is listed through the client of `jack` (the panel's output, owned by another thread) while
// that has one, and through a client of the lister's own only while it has none.
class RtMidiLister {
public:
    explicit RtMidiLister(std::string clientName, ListedPorts listed = ListedPorts::Destinations,
                          JackOutput* jack = nullptr);
    ~RtMidiLister();
    RtMidiLister(const RtMidiLister&) = delete;
    RtMidiLister& operator=(const RtMidiLister&) = delete;

    PortLists list();

    // Keeps the MIDI libraries from printing on the standard error. Call before any thread starts.
    static void QuietenMidiLibraries();

private:
    struct System;
    std::string clientName_;
    ListedPorts listed_;
    [[maybe_unused]] JackOutput* jack_; // unused where the panel is built without the JACK library
    std::vector<std::unique_ptr<System>> systems_;
};

} // namespace tambrel
