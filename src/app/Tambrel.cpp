#include "app/Tambrel.h"

namespace tambrel {

namespace {
constexpr std::int16_t kOutputDevice = 1;
}

Tambrel::Tambrel(MidiPort& port, Platform& platform) : Tambrel(port, platform, nullptr) {}

Tambrel::Tambrel(MidiPort& port, Platform& platform, RandomSource& random) : Tambrel(port, platform, &random) {}

Tambrel::Tambrel(MidiPort& port, Platform& platform, RandomSource* random)
    : midi(port), memory(panel, midi, platform), keyboard(panel, midi), sequencer(panel, midi, platform, keyboard),
      platform_(platform), sound_(panel, midi, platform, random ? *random : fixedSeedRandom_) {
    panel.button("kEnde").Click = [this] { kEnde_Click(); };
}

void Tambrel::Form_Load() { midi.MidiOpen(kOutputDevice); }

void Tambrel::kEnde_Click() {
    midi.MidiClose();
    platform_.EndApplication();
}

} // namespace tambrel
