#include "sound/SoundHandlers.h"

#include <array>
#include <string>

#include "sound/WholePatch.h"

namespace tambrel {

namespace {
constexpr std::array<const char*, 4> kWaveforms{"cTri", "cSaw", "cSquare", "cNoise"};
constexpr std::array<const char*, 3> kOscillators{"1", "2", "3"};
} // namespace

SoundHandlers::SoundHandlers(Panel& panel, Midi& midi, Platform& platform, RandomSource& random)
    : panel_(panel), midi_(midi), platform_(platform), random_(random) {
    for (const auto& row : ControllerMap())
        bind(row);
    panel_.button("Command1").Click = [this] { Command1_Click(); };
}

void SoundHandlers::Command1_Click() {
    RandomPatch(panel_, random_);
    platform_.LetPendingEventsRun();
    SendAllParameters(panel_, midi_);
    platform_.LetPendingEventsRun();
}

void SoundHandlers::bind(const ControllerRow& row) {
    const std::string name(row.control);
    const ControllerRow* r = &row;
    switch (row.link) {
    case Link::GlobalEnvelope:
        panel_.slider(name).Change = [this, r] { GlobalEnvelope_Change(r->control.substr(1)); };
        return;
    case Link::GlobalWaveform:
        panel_.checkBox(name).Click = [this] { GlobalWaveform_Click(); };
        return;
    case Link::None:
        break;
    }
    auto send = [this, r] { Send(*r); };
    if (row.event == SendEvent::Change) {
        panel_.slider(name).Change = send;
    } else if (row.rule == ValueRule::Direct || row.rule == ValueRule::Inverted) {
        // The Click-only sliders also send when the keys or the wheel move them, so the
        // synthesizer never lags behind what the panel shows; values set from code stay silent.
        panel_.slider(name).Click = send;
        panel_.slider(name).KeyChange = send;
    } else {
        panel_.checkBox(name).Click = send;
    }
}

void SoundHandlers::Send(const ControllerRow& row) { midi_.MidiSend(MessageFor(panel_, row)); }

void SoundHandlers::GlobalEnvelope_Change(std::string_view stage) {
    const std::string global = "s" + std::string(stage);
    const int value = panel_.slider(global).Value();
    for (const char* osc : kOscillators)
        panel_.slider(global + osc).setValue(value);
    Send(ControllerRowOf(global));
}

void SoundHandlers::GlobalWaveform_Click() {
    const auto message = MessageFor(panel_, ControllerRowOf("cTri")); // the global mask, before the copies
    for (const char* box : kWaveforms) {
        const int state = panel_.checkBox(box).Value(); // passed on unchanged, even if neither 0 nor 1
        for (const char* osc : kOscillators)
            panel_.checkBox(std::string(box) + osc).setValue(state);
    }
    midi_.MidiSend(message);
}

} // namespace tambrel
