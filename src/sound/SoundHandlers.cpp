/*
 * Connects the panel's sound controls to the synthesizer: the constructor binds a handler for each
 * controller-map row, and the handler builds its message from the panel's state at that moment and
 * sends it. Rows with a link go through a table of member functions to the two Link methods, which
 * set the oscillators' controls first and send the global message last. Command1_Click sets a
 * random patch, then sends the whole patch.
 */
#include "sound/SoundHandlers.h"

#include <string>

#include "panel/Layout.h"
#include "sound/WholePatch.h"

namespace tambrel {

namespace {

using GlobalHandler = void (SoundHandlers::*)();

struct GlobalBinding {
    std::string_view control;
    GlobalHandler handler;
};

constexpr GlobalBinding kGlobalBindings[] = {
    {"sA", &SoundHandlers::sA_Change},          {"sD", &SoundHandlers::sD_Change},
    {"sS", &SoundHandlers::sS_Change},          {"sR", &SoundHandlers::sR_Change},
    {"cTri", &SoundHandlers::cTri_Click},       {"cSaw", &SoundHandlers::cSaw_Click},
    {"cSquare", &SoundHandlers::cSquare_Click}, {"cNoise", &SoundHandlers::cNoise_Click},
};

// bind() calls the result without testing it, so a row whose link is not None needs an entry in
// kGlobalBindings.
GlobalHandler GlobalHandlerOf(std::string_view control) {
    for (const auto& binding : kGlobalBindings)
        if (binding.control == control) return binding.handler;
    return nullptr;
}

} // namespace

SoundHandlers::SoundHandlers(Panel& panel, Midi& midi, Platform& platform, RandomSource& random)
    : panel_(panel), midi_(midi), platform_(platform), random_(random) {
    for (const auto& row : ControllerMap())
        bind(row);
    panel_.button("Command1").Click = [this] { Command1_Click(); };
}

void SoundHandlers::Command1_Click() {
    SetRandomPatch(panel_, random_);
    // Events that run here may still move a control; the whole patch reads the controls
    // afterwards, so it carries their latest state.
    platform_.LetPendingEventsRun();
    SendAllParameters(panel_, midi_);
    platform_.LetPendingEventsRun();
}

void SoundHandlers::bind(const ControllerRow& row) {
    const std::string name(row.control);
    const bool isSlider = LayoutOf(name).kind == ControlKind::Slider;
    Handler handler;
    if (row.link != Link::None) {
        const GlobalHandler global = GlobalHandlerOf(row.control);
        handler = [this, global] { (this->*global)(); };
    } else {
        // The handler keeps the row's address, not a copy, so the controller map must live as long
        // as the handlers.
        handler = [this, r = &row] { Send(*r); };
    }
    if (!isSlider) {
        panel_.checkBox(name).Click = handler;
    } else if (row.event == SendEvent::Change) {
        panel_.slider(name).Change = handler;
    } else {
        // The Click-only sliders also send when the keys or the wheel move them, so the
        // synthesizer never lags behind what the panel shows; values set from code stay silent.
        panel_.slider(name).Click = handler;
        panel_.slider(name).KeyChange = handler;
    }
}

void SoundHandlers::Send(const ControllerRow& row) { midi_.MidiSend(MessageFor(panel_, row)); }

void SoundHandlers::LinkGlobalEnvelope(const EnvelopeLink& link) {
    // Read once, before the copies raise the oscillators' handlers, so the oscillators that are
    // not kept as they are get the same number.
    const int value = panel_.slider(link.global).Value();
    for (auto oscillator : link.oscillators)
        if (!keepsAsIs(std::string(oscillator))) panel_.slider(oscillator).setValue(value);
    Send(ControllerRowOf(link.global));
}

void SoundHandlers::LinkGlobalWaveform() {
    const auto& global = kWaveformGroups[kGlobalWaveform];
    const auto message = MessageFor(panel_, ControllerRowOf(global.tri)); // the global mask, before the copies
    for (auto WaveformGroup::*box :
         {&WaveformGroup::tri, &WaveformGroup::saw, &WaveformGroup::square, &WaveformGroup::noise}) {
        const int state = panel_.checkBox(global.*box).Value(); // passed on unchanged, even if neither 0 nor 1
        for (int oscillator = 1; oscillator <= 3; ++oscillator) {
            const std::string copy(kWaveformGroups[oscillator].*box);
            if (!keepsAsIs(copy)) panel_.checkBox(copy).setValue(state);
        }
    }
    midi_.MidiSend(message);
}

} // namespace tambrel
