#include <gtest/gtest.h>

#include "midi/PortNames.h"
#include "support/FakePortSystem.h"

namespace tambrel::testing {
namespace {

TEST(SeenPortName, DropsTheNumbersThatTheMidiSystemAdds) {
    struct Case {
        MidiSystemKind kind;
        const char* listed;
        std::size_t index;
        const char* seen;
    };
    using enum MidiSystemKind;
    const Case cases[] = {
        {AlsaSequencer, "Synth:Synth MIDI 1 24:0", 0, "Synth:Synth MIDI 1"},
        {AlsaSequencer, "Midi Through:Midi Through Port-0 14:0", 3, "Midi Through:Midi Through Port-0"},
        {AlsaSequencer, "Port 1", 0, "Port 1"},     // no number pair: as it stands
        {AlsaSequencer, "Odd 24:", 0, "Odd 24:"},   // not a pair
        {AlsaSequencer, "Odd:24:0", 0, "Odd:24:0"}, // no blank before the pair
        {WindowsMultimedia, "USB MIDI 0", 0, "USB MIDI"},
        {WindowsMultimedia, "2- USB MIDI 1", 1, "USB MIDI"},
        {WindowsMultimedia, "Port 10 0", 0, "Port 10"}, // only the list's own number goes
        {WindowsMultimedia, "Port 1 1", 1, "Port 1"},
        {WindowsMultimedia, "Port 10", 0, "Port 10"},                      // 10 is not this port's number
        {Jack, "tambrel_e2e:capture 24:0", 0, "tambrel_e2e:capture 24:0"}, // JACK adds nothing
        {CoreMidi, "Synth 2", 2, "Synth 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeenPortName(c.kind, c.listed, c.index), c.seen) << c.listed;
}

TEST(FindPort, MatchesNamesAsTheUserSeesThemExactFirstNeverByContainment) {
    const PortLists lists{
        NoAlsa(),
        Alsa({"Synth:Synth Port 10 24:1", "Synth:Synth Port 1 24:0", "Other:Other 28:0"}),
        Jack({"a:Port 10", "a:Port 1", "b:dup", "c:dup"}),
        Windows({"USB MIDI 0", "2- USB MIDI 1", "Port 1 2"}),
    };
    struct Case {
        const char* wanted;
        std::optional<std::pair<std::size_t, std::size_t>> found; // system, index
    };
    const Case cases[] = {
        {"Synth:Synth Port 1", {{1, 1}}},      // ALSA numbers ignored ...
        {"Synth:Synth Port 1 24:0", {{1, 1}}}, // ... given or not
        {"Synth:Synth Port 1 30:0", {{1, 1}}}, // ... even when they have changed since
        {"Synth:Synth Port 10", {{1, 0}}},
        {"Synth:Synth Port", std::nullopt}, // a part of a name is no match
        {"Synth", std::nullopt},
        {"a:Port 1", {{2, 1}}}, // "Port 1" is not "Port 10"
        {"a:Port 10", {{2, 0}}},
        {"  a:Port 1 ", {{2, 1}}}, // blanks around the name do not count
        {"b:dup", {{2, 2}}},
        {"USB MIDI", {{3, 0}}},      // the first of two alike
        {"2- USB MIDI 1", {{3, 1}}}, // an exact match wins
        {"Port 1", {{3, 2}}},
        {"Port 10", std::nullopt},
        {"absent", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto port = FindPort(lists, c.wanted);
        ASSERT_EQ(port.has_value(), c.found.has_value()) << c.wanted;
        if (!port) continue;
        EXPECT_EQ(std::make_pair(port->system, port->index), *c.found) << c.wanted;
        EXPECT_EQ(port->name, lists[port->system].ports[port->index]);
    }
}

TEST(FindPort, AnExactNameWinsOverAnEarlierPortOfTheSameSeenName) {
    const PortLists lists{Alsa({"X:Y 20:0", "X:Y 21:0"}), Jack({"X:Y 21:0"})};
    EXPECT_EQ(FindPort(lists, "X:Y 21:0")->index, 1u);
    EXPECT_EQ(FindPort(lists, "X:Y")->index, 0u);
}

} // namespace
} // namespace tambrel::testing
