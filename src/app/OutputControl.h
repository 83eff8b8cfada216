#pragma once

#include <functional>
#include <string>

#include "midi/Midi.h"
#include "midi/OutputPort.h"
#include "panel/Panel.h"

namespace tambrel {

// The window caption for the state of the output: "Tambrel controller" while it is open, else
// what is missing.
std::string OutputCaption(const OutputState& state);

// The numbered ports of every MIDI system, as `--list-outputs` prints them.
std::string PortListText(const PortLists& lists);

// What the user does with the output while the panel runs. Whenever the panel reaches a port
// anew (the awaited port came back, a MIDI system appeared, the user chose another), the
// synthesizer gets the Note Offs it is owed and then the whole patch, so that it matches what the
// panel shows and no note hangs.
class OutputControl {
public:
    using Remember = std::function<void(const std::string& portName)>;
    OutputControl(OutputPort& port, const Panel& panel, Midi& midi, Remember remember);

    // The ports' lists as the watch found them.
    void portsChanged(PortLists lists);
    // "Rescan" in the menu.
    void rescan();
    // A port chosen in the menu: opened, and remembered by its seen name for the next start.
    void choose(const PortRef& port);
    // Esc and "Panic" in the menu.
    void panic();

    OutputPort& port() { return port_; }

private:
    void reached(bool opened);

    OutputPort& port_;
    const Panel& panel_;
    Midi& midi_;
    Remember remember_;
};

} // namespace tambrel
