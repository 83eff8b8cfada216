// tambrel_jack_send - hands a burst of messages to the panel's own JACK output at once.
//
// Usage: tambrel_jack_send PORT COUNT
//
// Connects the output to the JACK MIDI input PORT, hands it COUNT Control Change messages on
// channel 1 without a pause (message i: controller i / 128, value i % 128), prints how many of
// them the output took, and closes, which lets the taken ones reach the port. Exit status 0 when
// the output opened, 1 when it did not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "midi/JackOutput.h"
#include "midi/JackPorts.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT COUNT\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    if (count < 0 || count > 120L * 128L) {
        std::fprintf(stderr, "COUNT must lie in 0..15360\n");
        return 2;
    }
    tambrel::JackPorts::QuietenLibrary();
    tambrel::JackOutput output("tambrel send");
    if (!output.open(argv[1])) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 1;
    }
    long taken = 0;
    for (long i = 0; i < count; ++i) {
        const std::uint8_t message[3] = {0xB0, static_cast<std::uint8_t>(i / 128), static_cast<std::uint8_t>(i % 128)};
        if (output.send(message, sizeof message)) ++taken;
    }
    output.close();
    std::printf("%ld\n", taken);
    return 0;
}
