/*
 * Puts the output's state and ports into words, and brings the synthesizer up to date when a port
 * opens. The watch, "Rescan" and the menu's choice all end in reached(), which sends nothing
 * unless the port was opened.
 */
#include "app/OutputControl.h"

#include "design/Caption.h"
#include "midi/Panic.h"
#include "panel/Layout.h"
#include "sound/WholePatch.h"

namespace tambrel {

std::string OutputCaption(const OutputState& state) { return kWindowCaption + OutputStateText(state); }

std::string PortListText(const PortLists& lists) {
    std::string text;
    for (const auto& system : lists) {
        text += system.system + ":";
        if (!system.available)
            text += " not available\n";
        else if (system.ports.empty())
            text += " no ports\n";
        else
            text += "\n";
        // Numbers start again from 0 in each system, so the same number can appear under several.
        for (std::size_t i = 0; i < system.ports.size(); ++i)
            text += "  " + std::to_string(i) + "  " + system.ports[i] + "\n";
    }
    if (lists.empty()) text += "No MIDI system.\n";
    return text;
}

OutputControl::OutputControl(OutputPort& port, const Panel& panel, Midi& midi, Remember remember)
    : port_(port), panel_(panel), midi_(midi), remember_(std::move(remember)) {}

void OutputControl::portsChanged(PortLists lists) { reached(port_.portsChanged(std::move(lists))); }

void OutputControl::rescan() { reached(port_.rescan()); }

void OutputControl::choose(const PortRef& port) {
    const bool opened = port_.switchTo(port);
    // Remembered whether or not the port opened, under the name the state holds after the switch.
    if (remember_) remember_(port_.state().port);
    reached(opened);
}

void OutputControl::panic() { Panic(midi_); }

void OutputControl::reached(bool opened) {
    if (!opened) return;
    // Notes released while the port was away end first; then the port gets what the panel shows.
    for (const std::uint32_t noteOff : port_.owedNoteOffs())
        midi_.MidiSend(Unpack(noteOff));
    SendAllParameters(panel_, midi_);
}

} // namespace tambrel
