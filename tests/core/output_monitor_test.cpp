/*
 * Follows outgoing MIDI messages into a bounded record and then into the words shown for them.
 * Midi checks and packs a message, OutputPort passes it on and notes it in the MonitorTap with its
 * moment and whether it was delivered. A reader keeps the tap's running total as a mark and later
 * asks for what came after it. MessageBytes and MessageMeaning work from the same packed number,
 * without the tap.
 */
#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/MonitorTap.h"
#include "midi/OutputPort.h"
#include "sound/MessageMeaning.h"
#include "support/FakePortSystem.h"

namespace tambrel::testing {
namespace {

// Drops time and delivery, so that a test can compare content and order with plain numbers.
std::vector<std::uint32_t> Messages(const std::vector<SentMessage>& sent) {
    std::vector<std::uint32_t> out;
    for (const auto& s : sent)
        out.push_back(s.message);
    return out;
}

TEST(MonitorTap, KeepsTheLastMessagesInOrderAndReadsFromAMark) {
    MonitorTap tap(4);
    for (std::uint32_t m = 1; m <= 3; ++m)
        tap.record(m, true);
    EXPECT_EQ(Messages(tap.since(0)), (std::vector<std::uint32_t>{1, 2, 3}));
    // The mark is 3 here, a count of messages recorded so far and not a position in the buffer.
    const auto mark = tap.total();
    for (std::uint32_t m = 4; m <= 9; ++m)
        tap.record(m, m % 2 == 0);
    // Bounded: only the newest four are left, oldest first.
    EXPECT_EQ(Messages(tap.since(0)), (std::vector<std::uint32_t>{6, 7, 8, 9}));
    // Messages 4 and 5 also came after the mark but have been pushed out by now, so a reader that
    // falls behind gets what is left, without an error.
    EXPECT_EQ(Messages(tap.since(mark)), (std::vector<std::uint32_t>{6, 7, 8, 9}));
    EXPECT_EQ(Messages(tap.since(7)), (std::vector<std::uint32_t>{8, 9}));
    EXPECT_TRUE(tap.since(tap.total()).empty());
    EXPECT_TRUE(tap.since(tap.total() + 5).empty());
    // Skipping eight leaves message 9, which is odd and so was recorded as undelivered.
    const auto last = tap.since(8);
    EXPECT_FALSE(last[0].delivered);
    const auto all = tap.since(0);
    // Equal neighbours pass this check, so two records within one clock tick do no harm.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.time < b.time; }));
}

TEST(MonitorTap, KeepsEachMessagesMomentToTheTickAndWhetherItWasDelivered) {
    MonitorTap tap(2);
    // A step's note due later than now is recorded at its due moment, exactly.
    const auto due = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365) + std::chrono::nanoseconds(7);
    // The 7 nanoseconds in the due time would be lost if the tap kept its times in microseconds or
    // coarser.
    tap.record(0xEF7F7F, true, due);
    tap.record(0x7F7FB0, false);
    const auto sent = tap.since(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].time, due);
    EXPECT_EQ(sent[0].message, 0xEF7F7Fu);
    EXPECT_TRUE(sent[0].delivered);
    EXPECT_EQ(sent[1].message, 0x7F7FB0u);
    EXPECT_FALSE(sent[1].delivered);
    // The newest record is the one made last, although the first one is due a year ahead.
    EXPECT_EQ(tap.newest(), sent[1].time);
}

TEST(MonitorTap, RecordsWhatTheOutputSendsAndWhetherItWentAnywhere) {
    FakePortSystem system;
    // Devices count from 0, so the list needs two ports for MidiOpen(1) to find "j:1".
    system.lists = {Jack({"j:0", "j:1"})};
    MonitorTap tap;
    // The port is handed the tap's address, so the tap is declared first and outlives it.
    OutputPort port(system, &tap);
    Midi midi(port);
    midi.MidiSend(176, 10, 0); // before the open: nowhere
    midi.MidiOpen(1);
    midi.MidiSend(144, 60, 64);
    midi.MidiSend(144, 200, 64); // refused before the port: not sent, not shown
    const auto sent = tap.since(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Unpack(sent[0].message), (ShortMessage{176, 10, 0}));
    EXPECT_FALSE(sent[0].delivered);
    EXPECT_EQ(Unpack(sent[1].message), (ShortMessage{144, 60, 64}));
    EXPECT_TRUE(sent[1].delivered);
}

TEST(MessageMeaning, NamesTheMessageAndTheParameterAsThePanelShowsIt) {
    struct Case {
        int status, byte1, byte2;
        const char* bytes;
        const char* meaning;
    };
    // Pitch Bend joins its data bytes with the second as the high seven bits: 64 * 128 + 0 = 8192.
    // The channel is the status byte's low four bits plus one, named here just for 145 (0x91),
    // channel 2.
    const Case cases[] = {
        {176, 23, 119, "B0 17 77", "CC 23 = 119, Oscillator #1 VCA Envelope A"},
        {176, 10, 37, "B0 0A 25", "CC 10 = 37, Global VCA Envelope A"},
        {176, 34, 0, "B0 22 00", "CC 34 = 0, Oscillator #3 VCA Envelope R"},
        {176, 19, 5, "B0 13 05", "CC 19 = 5, Filter Envelope S"},
        {176, 36, 2, "B0 24 02", "CC 36 = 2, Global Waveform"},
        {176, 40, 1, "B0 28 01", "CC 40 = 1, Filter Type"},
        {176, 41, 64, "B0 29 40", "CC 41 = 64, Global Output Volume"},
        {176, 15, 64, "B0 0F 40", "CC 15 = 64, Oscillator #2 Detune"},
        {176, 22, 127, "B0 16 7F", "CC 22 = 127, Filter Depth Inverse CV"},
        {176, 123, 0, "B0 7B 00", "CC 123 = 0, All Notes Off"},
        {176, 35, 1, "B0 23 01", "CC 35 = 1"}, // no parameter of the panel
        {224, 0, 64, "E0 00 40", "Pitch Bend 8192, Filter Cutoff"},
        {144, 60, 64, "90 3C 40", "Note On 60"},
        {128, 0, 64, "80 00 40", "Note Off 0"},
        {145, 60, 64, "91 3C 40", "Note On 60 (channel 2)"},
    };
    for (const auto& c : cases) {
        // The result is dereferenced unchecked, so a row added here must have a status and data
        // bytes that PackShortMessage accepts.
        const auto packed = *PackShortMessage(c.status, c.byte1, c.byte2);
        EXPECT_EQ(MessageBytes(packed), c.bytes);
        EXPECT_EQ(MessageMeaning(packed), c.meaning);
    }
}

} // namespace
} // namespace tambrel::testing
