/*
 * Follows MIDI input from raw bytes to the window's thread. MidiParser cuts packets into messages;
 * InputReceiver sends them straight to a ThruSink, to the clock listener or into InputQueue, as
 * the queue's ThruFilter says; the window's thread wakes through the queue's handle and takes
 * messages and controller values separately. The second half tests how InputPort follows a chosen
 * source while ports come and go, and how both port classes leave out the panel's own ports. Fake
 * port systems stand in for ALSA and JACK, so no MIDI system is needed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "midi/InputPort.h"
#include "midi/InputQueue.h"
#include "midi/InputReceiver.h"
#include "midi/MidiParser.h"
#include "midi/OutputPort.h"
#include "midi/PortNames.h"
#include "support/FakeInputSystem.h"
#include "support/FakePortSystem.h"
#include "support/MidiBytes.h"

namespace tambrel::testing {
namespace {

// The messages that packets of bytes make, one text each.
std::vector<std::string> Parse(const std::vector<std::string>& packets) {
    // One parser reads all the packets of a case, because running status and an open SysEx carry
    // over from one packet to the next.
    MidiParser parser;
    std::vector<std::string> messages;
    for (const auto& packet : packets) {
        const auto bytes = HexBytes(packet);
        // The length decides how much of the message's bytes is valid, as messages have one, two
        // or three bytes.
        parser.packet(bytes, [&](const ParsedMessage& m) { messages.push_back(HexText(m.bytes.data(), m.length)); });
    }
    return messages;
}

TEST(MidiParser, ReadsWhatSendersReallySendAndNeverTakesAStatusByteAsData) {
    struct Case {
        const char* what;
        std::vector<std::string> packets;
        std::vector<std::string> messages;
    };
    // Real-time bytes come out at once, ahead of the message they interrupt: in 90 F8 3C FE 40 the
    // F8 and FE are delivered before the note. Running status survives the end of a packet, but a
    // message cut in half there is dropped, and SysEx or system common bytes end running status,
    // so data bytes after them are ignored.
    const Case cases[] = {
        {"running status", {"93 3C 40 3E 40 3E 00"}, {"93 3C 40", "93 3E 40", "93 3E 00"}},
        {"running status across packets", {"B2 07 64", "0A 20"}, {"B2 07 64", "B2 0A 20"}},
        {"one data byte: Program Change", {"C5 07 08"}, {"C5 07", "C5 08"}},
        {"SysEx skipped", {"F0 7E 7F 09 01 F7 B0 07 64"}, {"B0 07 64"}},
        {"SysEx ended by a status byte", {"F0 01 02 90 3C 40"}, {"90 3C 40"}},
        {"SysEx across packets, no running status after it",
         {"90 3C 40 F0 01 02", "03 3C 40", "F7 3C 40"},
         {"90 3C 40"}},
        {"real-time bytes inside a message", {"90 F8 3C FE 40 FA"}, {"F8", "FE", "90 3C 40", "FA"}},
        {"real-time bytes inside SysEx", {"F0 01 F8 02 F7"}, {"F8"}},
        {"cut short by a status byte", {"90 3C B0 07 64"}, {"B0 07 64"}},
        {"cut short by the end of the packet", {"90 3C", "40"}, {}},
        {"stray data bytes", {"3C 40 7F"}, {}},
        {"system common ends running status", {"90 3C 40 F6 3E 40"}, {"90 3C 40", "F6"}},
        {"Song Position Pointer", {"F2 10 20"}, {"F2 10 20"}},
        {"undefined status bytes", {"F4 01 F5 02 F9 FD 90 3C 40"}, {"90 3C 40"}},
        {"End of SysEx alone", {"F7 3C 40"}, {}},
        {"Pitch Bend", {"E7 00 40"}, {"E7 00 40"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.packets), c.messages) << c.what;
}

// Takes what passes straight through, as the JACK cycle does, and hands it over as passed.
struct RecordingSink final : InputReceiver::ThruSink {
    explicit RecordingSink(InputReceiver& r) : receiver(r) {}
    // Returning false means there is no room; the message is then neither written nor handed over
    // here, and the receiver has to queue it unsent. On success a copy marked as passed goes back
    // to the receiver, so the window still learns of it but does not send it again.
    bool write(const InputMessage& message) noexcept override {
        if (full) return false;
        written.push_back(HexText(message.bytes.data(), message.length));
        InputMessage passed = message;
        passed.passed = true;
        receiver.handOver(passed);
        return true;
    }
    InputReceiver& receiver;
    std::vector<std::string> written;
    bool full = false;
};

// Keeps every clock message in order of arrival, so a test can check kind, time and frame
// afterwards.
struct ClockRecorder final : MidiClockListener {
    void clockReceived(const ClockMessage& message) noexcept override { heard.push_back(message); }
    std::vector<ClockMessage> heard;
};

// Joins the receiver to a real queue and a recording sink. The members are built in the order they
// stand in, which matters because the receiver holds on to the queue and the sink to the receiver.
struct ReceiverRig {
    ReceiverRig() {
        ThruFilter thru;
        // The numbers are the status byte's upper half less 8: Note Off (0x80) is 0, Control
        // Change (0xB0) is 3 and Pitch Bend (0xE0) is 6. Program Change (0xC0) would be 4.
        for (int kind : {0, 1, 2, 3, 5, 6}) // every channel message but Program Change
            thru.thruKinds.set(static_cast<std::size_t>(kind));
        filter = thru;
        queue.setFilter(filter);
    }
    void play(const std::string& bytes, bool withSink = true) {
        const auto packet = HexBytes(bytes);
        // Each packet carries the same time, 1234, and frame, 99, which later tests count from or
        // look for. A null sink stands for an input that has no way straight out.
        receiver.receive(packet, 1234, 99u, withSink ? &sink : nullptr);
    }
    // Empties the queue as it reads, so each call shows only what arrived since the last one.
    std::vector<std::string> queued() {
        std::vector<std::string> texts;
        for (const auto& m : queue.takeMessages())
            texts.push_back(HexText(m.bytes.data(), m.length) + (m.passed ? " passed" : ""));
        return texts;
    }
    // A test that changes the filter calls this afterwards to give the queue the new settings.
    void setFilter() { queue.setFilter(filter); }

    ThruFilter filter;
    InputQueue queue;
    InputReceiver receiver{queue};
    RecordingSink sink{receiver};
};

TEST(InputReceiver, PassesChannelMessagesStraightThroughOnThePanelsChannelAndQueuesTheRest) {
    ReceiverRig rig;
    // The messages come on several channels and leave on channel 1: 93 becomes 90, DE becomes D0.
    // Program Change is not among the kinds passed through, so it is queued with its own channel,
    // still in its place between the notes.
    rig.play("93 3C 40 C4 05 AF 3C 10 DE 22 E1 00 40 B5 01 7F 83 3C 00");
    EXPECT_EQ(rig.sink.written,
              (std::vector<std::string>{"90 3C 40", "A0 3C 10", "D0 22", "E0 00 40", "B0 01 7F", "80 3C 00"}));
    EXPECT_EQ(rig.queued(), (std::vector<std::string>{"90 3C 40 passed", "C4 05", "A0 3C 10 passed", "D0 22 passed",
                                                      "E0 00 40 passed", "B0 01 7F passed", "80 3C 00 passed"}));
    // Without a way straight out (another MIDI system, an output that is not connected), and when
    // the cycle's output takes no more, the window's thread gets them to send.
    rig.play("93 3C 40", false);
    rig.sink.full = true;
    rig.play("93 3D 40");
    // A message that did not go out keeps the channel it came with, 93 here, and carries no passed
    // mark, which tells the window's thread that sending is still to be done.
    EXPECT_EQ(rig.queued(), (std::vector<std::string>{"93 3C 40", "93 3D 40"}));
}

// Long after the receiver's packets: nothing waits for anything more.
constexpr std::int64_t kLater = 1'000'000'000'000;

TEST(InputReceiver, LearnedControllersKeepTheirLatestValueOnlyWithFourteenBitPairsJoined) {
    ReceiverRig rig;
    // Controllers 74, 1 and 33 are held back from the straight way. Controller 1 is also marked as
    // a pair, whose fine half is the controller 32 higher, 33.
    rig.filter.heldBack.set(74);
    rig.filter.heldBack.set(1);
    rig.filter.heldBack.set(33);
    rig.filter.pairs.set(1);
    rig.filter.pitchBendHeldBack = true;
    rig.setFilter();
    // A flood on one knob: only the newest value waits, and the queue stays empty for the notes.
    for (int value = 0; value < 5000; ++value) {
        // The flood comes on channel 4 and the last move on channel 1, yet only one value remains:
        // controllers are kept by number, whatever their channel. The 5000th move would have left
        // 4999 % 128 = 7; the 7F after it replaces that with 127.
        const std::uint8_t move[] = {0xB3, 74, static_cast<std::uint8_t>(value % 128)};
        rig.receiver.receive(move, 0, std::nullopt, &rig.sink);
    }
    rig.play("B0 4A 7F");
    EXPECT_EQ(rig.queue.takeControllers(kLater).values,
              (std::vector<ControllerValue>{{MidiController::ControlChange(74), 127, kTop7}}));
    EXPECT_TRUE(rig.queued().empty());
    EXPECT_TRUE(rig.sink.written.empty());
    // A coarse half alone is a 7-bit value until a fine half has been seen; then the pair is one
    // 14-bit value, and a new coarse half starts with the fine half at 0.
    rig.play("B0 01 40");
    EXPECT_EQ(rig.queue.takeControllers(kLater).values,
              (std::vector<ControllerValue>{{MidiController::ControlChange(1), 64, 127}}));
    // By running status this is controller 1 with 0x40 and controller 33 with 5, joined as 64 *
    // 128 + 5 = 8197 on the 14-bit scale.
    rig.play("B0 01 40 21 05");
    EXPECT_EQ(rig.queue.takeControllers(kLater).values,
              (std::vector<ControllerValue>{{MidiController::ControlChange(1), 64 * 128 + 5, kTop14}}));
    // Now its coarse half waits for the fine half that follows, rather than show a step back, and
    // comes alone only when none came in time.
    rig.play("B0 01 40");
    // Asked at the very time the coarse half arrived, the queue gives nothing. One nanosecond
    // before the wait is over it still gives nothing and says through halfWaits that the caller
    // has to look again.
    EXPECT_TRUE(rig.queue.takeControllers(1234).values.empty());
    EXPECT_TRUE(rig.queue.takeControllers(1234 + InputQueue::kFineHalfWait - 1).halfWaits);
    rig.play("B0 21 06");
    // With the fine half in, the pair is complete and is given without any wait, although the time
    // asked for is still 1234.
    EXPECT_EQ(rig.queue.takeControllers(1234).values,
              (std::vector<ControllerValue>{{MidiController::ControlChange(1), 64 * 128 + 6, kTop14}}));
    rig.play("B0 01 7F");
    // Once the wait has run its full length, the coarse half comes alone with a fine half of 0:
    // 127 * 128 = 16256. The fine 6 from the earlier pair is not reused.
    EXPECT_EQ(rig.queue.takeControllers(1234 + InputQueue::kFineHalfWait).values,
              (std::vector<ControllerValue>{{MidiController::ControlChange(1), 127 * 128, kTop14}}));
    // Pitch Bend holds both halves in one message, low one first, so it needs no pairing; 7F 7F is
    // the top value, 16383.
    rig.play("E0 7F 7F");
    EXPECT_EQ(rig.queue.takeControllers(kLater).values,
              (std::vector<ControllerValue>{{MidiController::PitchBend(), 16383, kTop14}}));
    EXPECT_TRUE(rig.queue.takeControllers(kLater).values.empty()); // taken once
}

// Learning takes precedence over both the straight way and the holding back: any controller could
// be the one the user is moving for the control, so each goes to the queue in order. Notes still
// pass through.
TEST(InputReceiver, WhileAControlLearnsEveryControllerWaitsInOrderForTheWindowsThread) {
    ReceiverRig rig;
    rig.filter.heldBack.set(74);
    rig.filter.learning = true;
    rig.setFilter();
    // Controller 74 (4A) is held back by the filter but has to appear in the queue all the same,
    // and the latest-value store stays empty.
    rig.play("B0 07 64 E0 00 40 B0 4A 10 90 3C 40");
    EXPECT_EQ(rig.sink.written, (std::vector<std::string>{"90 3C 40"}));
    EXPECT_EQ(rig.queued(), (std::vector<std::string>{"B0 07 64", "E0 00 40", "B0 4A 10", "90 3C 40 passed"}));
    EXPECT_TRUE(rig.queue.takeControllers(kLater).values.empty());
}

TEST(InputReceiver, TimingMessagesGoToTheClocksListenerWithTheirTimeAndFrameAndNowhereElse) {
    ReceiverRig rig;
    ClockRecorder clock;
    rig.play("F8"); // no listener yet: dropped
    rig.receiver.setClockListener(&clock);
    // Holds a tick of its own and one inside a note, which must not break the note. Active
    // Sensing, Reset, time code, Song Select and Tune Request at the end are for nobody, so
    // neither the listener nor the queue may show them.
    rig.play("FA F8 90 3C F8 40 F2 05 01 FB FC FE FF F1 01 F3 02 F6");
    using enum ClockMessage::Kind;
    std::vector<ClockMessage::Kind> kinds;
    for (const auto& m : clock.heard) {
        kinds.push_back(m.kind);
        EXPECT_EQ(m.timeNs, 1234);
        EXPECT_EQ(m.frame, 99u);
    }
    // Only two ticks are heard; the F8 sent before the listener was set does not turn up later.
    EXPECT_EQ(kinds, (std::vector<ClockMessage::Kind>{Start, Tick, Tick, SongPosition, Continue, Stop}));
    // Song position comes with its low 7 bits first, so 05 01 is 5 + 1 * 128 = 133.
    EXPECT_EQ(clock.heard[3].songPosition, 5 + 128);
    EXPECT_EQ(rig.sink.written, (std::vector<std::string>{"90 3C 40"}));
    EXPECT_EQ(rig.queued(), (std::vector<std::string>{"90 3C 40 passed"}));
}

TEST(InputQueue, WakesTheWindowsThreadOnceUntilItLooks) {
    InputQueue queue;
    ASSERT_GE(queue.wakeHandle(), 0);
    // Reading the 8-byte count also uses up the signal. The handle must not block: with nothing
    // signalled the read has to fail at once, or the first check would hang.
    auto readable = [&] {
        std::uint64_t count = 0;
        return ::read(queue.wakeHandle(), &count, sizeof count) == static_cast<ssize_t>(sizeof count);
    };
    EXPECT_FALSE(readable());
    queue.push({});
    queue.push({});
    queue.putController({MidiController::ControlChange(1), 1, kTop7});
    EXPECT_TRUE(readable());
    EXPECT_FALSE(readable()); // one wake-up for all three
    // Tells the queue that the thread has looked; the next push then signals again. Pushes before
    // that add to the queue without another wake-up.
    queue.acknowledgeWake();
    queue.push({});
    EXPECT_TRUE(readable());
    // The two early messages and the later one. The controller value put in between is kept apart
    // and does not count as a message.
    EXPECT_EQ(queue.takeMessages().size(), 3u);
    // A full queue loses what does not fit, and says how much.
    for (std::size_t i = 0; i < InputQueue::kCapacity + 5; ++i)
        queue.push({});
    // The queue does not grow past its capacity: the five messages beyond it are dropped and
    // counted, and those already waiting stay.
    EXPECT_EQ(queue.lost(), 5u);
    EXPECT_EQ(queue.takeMessages().size(), InputQueue::kCapacity);
}

// The input over fake MIDI systems.
struct InputPortRig {
    // ALSA comes first and has no ports, so choices have to be found in the second system, JACK.
    // The panel's own port sits between the two others there, which shows whether leaving it out
    // shifts the numbers.
    InputPortRig() { system.lists = {NoAlsa(), Jack({"keys:out", "Tambrel controller:out", "pads:out"})}; }
    InputQueue queue;
    InputReceiver receiver{queue};
    FakeInputSystem system{receiver};
    InputPort port{system, [](std::string_view name) { return IsPanelsPort(name, "Tambrel controller"); }};
};

// Without a choice the input must not touch the MIDI systems at all, not even to list their ports.
TEST(InputPort, NothingChosenListsAndOpensNothing) {
    InputPortRig rig;
    EXPECT_FALSE(rig.port.start());
    EXPECT_EQ(rig.port.portsChanged(rig.system.lists), InputPort::Change::None);
    EXPECT_EQ(rig.system.listings, 0);
    EXPECT_TRUE(rig.system.opened.empty());
    EXPECT_EQ(rig.port.state(), (InputState{InputStatus::None, ""}));
}

TEST(InputPort, FollowsTheChosenSourceByNameAndNeverListsThePanelsOwnPorts) {
    InputPortRig rig;
    rig.port.choose(OutputChoice::FromText("pads:out"));
    EXPECT_TRUE(rig.port.start());
    EXPECT_EQ(rig.port.state(), (InputState{InputStatus::Open, "pads:out"}));
    // Index 1 is JACK. The panel's own port is missing from the list, as the predicate given to
    // the port filters it out.
    EXPECT_EQ(rig.port.ports()[1].ports, (std::vector<std::string>{"keys:out", "pads:out"}));

    using Change = InputPort::Change;
    EXPECT_EQ(rig.port.portsChanged({NoAlsa(), Jack({"pads:out", "keys:out"})}), Change::None); // moved: still it
    // The source moved from second to first place in the list. It is followed by name, so the
    // connection stays open and only its index changes.
    EXPECT_EQ(rig.port.current()->index, 0u);
    EXPECT_EQ(rig.port.portsChanged({NoAlsa(), Jack({"keys:out"})}), Change::Lost);
    EXPECT_EQ(rig.port.state(), (InputState{InputStatus::Waiting, "pads:out"}));
    EXPECT_FALSE(rig.system.open);
    // The loss was already reported, so a further list without the source is no new change; the
    // port just goes on waiting.
    EXPECT_EQ(rig.port.portsChanged({NoAlsa(), NoJack()}), Change::None);
    rig.system.lists = {NoAlsa(), Jack({"keys:out", "pads:out"})};
    EXPECT_EQ(rig.port.portsChanged(rig.system.lists), Change::Reopened);
    EXPECT_EQ(rig.system.opened, (std::vector<std::string>{"pads:out", "pads:out"}));

    // Listed still, but its connection went with a server that came back at once: opened anew.
    rig.system.alive = false;
    EXPECT_EQ(rig.port.portsChanged(rig.system.lists), Change::Reopened);
    EXPECT_EQ(rig.system.opened.size(), 3u);
}

TEST(InputPort, TheMenusChoicesAndANumberFromTheList) {
    InputPortRig rig;
    rig.port.choose(OutputChoice::FromText("1")); // port 1 of the first system that has two
    EXPECT_TRUE(rig.port.start());
    EXPECT_EQ(rig.port.state(), (InputState{InputStatus::Open, "pads:out"}));

    // The choice names system 1, port 0 and the port's name, and replaces the earlier choice and
    // its open connection.
    EXPECT_TRUE(rig.port.switchTo({1, 0, "keys:out"}));
    EXPECT_EQ(rig.port.state(), (InputState{InputStatus::Open, "keys:out"}));
    rig.port.switchOff();
    EXPECT_EQ(rig.port.state(), (InputState{InputStatus::None, ""}));
    EXPECT_FALSE(rig.system.open);
    // Switching off also forgets the choice: keys:out is listed and was the last source, yet it is
    // not opened again.
    EXPECT_EQ(rig.port.portsChanged({NoAlsa(), Jack({"keys:out"})}), InputPort::Change::None);
    EXPECT_FALSE(rig.system.open);

    // A number that no list has yet is waited for as that number, then followed by name.
    InputPortRig later;
    later.system.lists = {NoAlsa(), NoJack()};
    later.port.choose(OutputChoice::FromText("0"));
    EXPECT_FALSE(later.port.start());
    // While no port fits the number there is no name to show, so the state names the device by its
    // number.
    EXPECT_EQ(later.port.state(), (InputState{InputStatus::Waiting, "device 0"}));
    later.system.lists = {NoAlsa(), Jack({"keys:out"})};
    EXPECT_EQ(later.port.portsChanged(later.system.lists), InputPort::Change::Reopened);
    EXPECT_EQ(later.port.state(), (InputState{InputStatus::Open, "keys:out"}));
}

TEST(OutputPort, NeverListsOrOpensThePanelsOwnInputWhichWouldLoop) {
    FakePortSystem system;
    system.lists = {NoAlsa(), Jack({"Tambrel controller:in", "e2e:decoy", "e2e:capture"})};
    OutputPort port(system);
    // The filter has to be in place before open, because it decides which port a device number
    // means.
    port.ignorePorts([](std::string_view name) { return IsPanelsPort(name, "Tambrel controller"); });
    EXPECT_TRUE(port.open(1));
    EXPECT_EQ(system.opened, std::vector<std::string>{"e2e:capture"}); // device 1 counts the others only
    EXPECT_EQ(port.ports()[1].ports, (std::vector<std::string>{"e2e:decoy", "e2e:capture"}));
    // The panel's own port is also left out under a client name with a number added, and when the
    // lists arrive later instead of at opening.
    port.portsChanged({NoAlsa(), Jack({"e2e:decoy", "Tambrel controller-01:in", "e2e:capture"})});
    EXPECT_EQ(port.ports()[1].ports, (std::vector<std::string>{"e2e:decoy", "e2e:capture"}));
}

TEST(IsPanelsPort, TellsThePanelsClientsOnEverySystem) {
    struct Case {
        const char* listed;
        bool panels;
    };
    // The client name has to stand at the start and be followed by a colon, or by a hyphen with
    // digits and then the colon. So "-01:" counts, while a bare hyphen, a longer name, a name
    // without a port or the same words after another client do not. An address after the port, as
    // in "130:0", makes no difference.
    const Case cases[] = {
        {"Tambrel controller:out", true},       {"Tambrel controller-01:out", true},
        {"Tambrel controller:out 130:0", true}, {"Tambrel controller watch:x", false},
        {"Tambrel controllers:out", false},     {"keys:Tambrel controller:out", false},
        {"Tambrel controller-:out", false},     {"Tambrel controller", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPanelsPort(c.listed, "Tambrel controller"), c.panels) << c.listed;
}

} // namespace
} // namespace tambrel::testing
