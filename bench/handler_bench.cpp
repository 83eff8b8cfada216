// Prints how long the panel's handlers take from a user action to the last message handed to the
// port, on the model with a port that only counts: the cost the panel itself adds before the
// bytes reach the MIDI system.
#include <chrono>
#include <cstdio>
#include <functional>

#include "QuietPlatform.h"
#include "app/Tambrel.h"

namespace {

class CountingPort final : public tambrel::MidiPort {
public:
    bool open(int) override { return true; }
    void send(std::uint32_t) override { ++count; }
    void close() override {}
    long count = 0;
};

using tambrel::bench::QuietPlatform;

void Measure(const char* what, int repeats, const std::function<void(int)>& action, CountingPort& port) {
    const long before = port.count;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        action(i);
    const auto elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    std::printf("%-44s %10.2f us per action %8.1f messages per action\n", what, elapsed.count() / repeats,
                static_cast<double>(port.count - before) / repeats);
}

} // namespace

int main() {
    CountingPort port;
    QuietPlatform platform;
    tambrel::Tambrel tambrel(port, platform);
    auto& panel = tambrel.panel;

    Measure(
        "plain slider move (sResonance)", 200000,
        [&](int i) { panel.slider("sResonance").userMove(i % 128, tambrel::SliderInput::Mouse); }, port);
    Measure(
        "global attack move (copies into 3 oscillators)", 100000,
        [&](int i) { panel.slider("sA").userMove(i % 128, tambrel::SliderInput::Mouse); }, port);
    Measure(
        "global waveform box (copies 12 boxes)", 100000, [&](int) { panel.checkBox("cSaw").userToggle(); }, port);
    Measure(
        "Randomize press (patch + 32-message transmission)", 20000, [&](int) { panel.button("Command1").userClick(); },
        port);
    return 0;
}
