#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/OwedNoteOffs.h"

namespace tambrel {
namespace {

struct Packing {
    std::int16_t status, byte1, byte2;
    std::uint32_t packed;
};

TEST(MidiSend, PacksStatusThenDataBytesWithTopByteZero) {
    const Packing cases[] = {
        {176, 10, 127, 8325808},                          // a Control Change
        {176, 41, 0, 10672},                              // a zero data byte is sent, not left out
        {224, 127, 127, 8355808}, {224, 0, 64, 4194528},  // highest and centre Pitch Bend
        {144, 60, 64, 4209808},   {128, 60, 64, 4209792}, // Note On, Note Off
    };
    for (const auto& c : cases) {
        RecordingPort port;
        Midi midi(port);
        midi.MidiOpen(1);
        midi.MidiSend(c.status, c.byte1, c.byte2);
        ASSERT_EQ(port.sent.size(), 1u);
        EXPECT_EQ(port.sent[0], c.packed) << c.status << " " << c.byte1 << " " << c.byte2;
        EXPECT_EQ(port.sent[0] >> 24, 0u);
    }
}

TEST(MidiSend, KeepsCallOrder) {
    RecordingPort port;
    Midi midi(port);
    midi.MidiOpen(1);
    midi.MidiSend(176, 23, 37);
    midi.MidiSend(176, 27, 37);
    midi.MidiSend(144, 48, 64);
    EXPECT_EQ(port.messages(), (std::vector<ShortMessage>{{176, 23, 37}, {176, 27, 37}, {144, 48, 64}}));
}

// A data byte of 128 or more would reach the synthesizer as a status byte; such a message, or one
// whose status is not a channel message's status byte, never leaves. The check sees the number as
// it was formed: 65584 is not note 48, whatever narrowing to 16 bits would make of it.
TEST(MidiSend, DropsMessagesWithBytesOutsideTheirRanges) {
    const ShortMessage rejected[] = {
        {144, 128, 64},  {144, -1, 64},     {128, 200, 64},   {176, 10, 128},   {127, 10, 0},
        {256, 10, 0},    {0, 0, 0},         {144, 65584, 64}, {128, 65584, 64}, {144, 48, 65600},
        {65680, 48, 64}, {144, -65488, 64}, {240, 0, 0},      {248, 0, 0},      {255, 127, 0},
    };
    RecordingPort port;
    Midi midi(port);
    midi.MidiOpen(1);
    for (const auto& m : rejected) {
        midi.MidiSend(m);
        midi.MidiSend(m.status, m.byte1, m.byte2);
    }
    EXPECT_TRUE(port.sent.empty());
    midi.MidiSend(239, 127, 0);
    midi.MidiSend(128, 0, 0);
    EXPECT_EQ(port.messages(), (std::vector<ShortMessage>{{239, 127, 0}, {128, 0, 0}}));
}

TEST(MidiOpen, OpensTheNumberedDeviceAndSendsGoNowhereWhenItIsMissing) {
    RecordingPort port;
    Midi midi(port);
    midi.MidiOpen(1);
    EXPECT_EQ(port.openedDevice, 1);
    EXPECT_TRUE(midi.isOpen());

    NullPort none;
    Midi unopened(none);
    unopened.MidiOpen(1);
    EXPECT_FALSE(unopened.isOpen());
    unopened.MidiSend(176, 10, 0); // goes nowhere, without a trace
    unopened.MidiClose();
}

// What the output was handed, whether each message reached the port, and the Note Offs owed after.
TEST(OwedNoteOffs, ANoteIsOwedItsNoteOffWhenItsNoteOnArrivedAndItsNoteOffDidNot) {
    struct Sent {
        ShortMessage message;
        bool delivered;
    };
    struct Case {
        const char* what;
        std::vector<Sent> sent;
        std::vector<ShortMessage> owed;
    };
    const Case cases[] = {
        {"released while lost", {{{144, 48, 64}, true}, {{128, 48, 64}, false}}, {{128, 48, 64}}},
        {"played while lost", {{{144, 48, 64}, false}, {{128, 48, 64}, false}}, {}},
        {"released in time", {{{144, 48, 64}, true}, {{128, 48, 64}, true}}, {}},
        {"still held", {{{144, 48, 64}, true}}, {}},
        {"the owed Note Off arrived", {{{144, 48, 64}, true}, {{128, 48, 64}, false}, {{128, 48, 64}, true}}, {}},
        {"played anew since", {{{144, 48, 64}, true}, {{128, 48, 64}, false}, {{144, 48, 64}, true}}, {}},
        {"a Note On of velocity 0 ends the note",
         {{{144, 60, 64}, true}, {{144, 60, 0}, false}, {{144, 50, 64}, true}, {{128, 50, 64}, false}},
         {{128, 50, 64}, {128, 60, 64}}},
        {"on its own channel", {{{145, 48, 64}, true}, {{129, 48, 64}, false}}, {{129, 48, 64}}},
        {"other messages are not notes", {{{176, 48, 64}, true}, {{224, 48, 64}, false}, {{128, 48, 64}, false}}, {}},
    };
    for (const auto& c : cases) {
        OwedNoteOffs owed;
        for (const auto& s : c.sent)
            owed.sent(*PackShortMessage(s.message.status, s.message.byte1, s.message.byte2), s.delivered);
        std::vector<ShortMessage> got;
        for (const auto m : owed.messages())
            got.push_back(Unpack(m));
        EXPECT_EQ(got, c.owed) << c.what;
    }
}

} // namespace
} // namespace tambrel
