#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InputControl.h"
#include "app/OutputControl.h"
#include "design/Caption.h"
#include "midi/Panic.h"
#include "support/FakeInputSystem.h"
#include "support/FakePortSystem.h"
#include "support/MidiBytes.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

using namespace std::chrono_literals;

constexpr int CC = 176;
constexpr int PB = 224;

// The whole panel with its input open on a fake source ("keys:out") that plays what a test sends,
// as a MIDI library's input thread would; the window's thread then takes it.
struct InputRig {
    InputRig() {
        system.lists = {NoAlsa(), Jack({"keys:out", "pads:out"})};
        port.choose(OutputChoice::FromText("keys:out"));
        control.start();
        rig.take();
    }
    // Bytes from the source, then what the window's thread does with them.
    void play(const std::string& hex) {
        system.play(HexBytes(hex));
        control.received();
    }
    Messages take() { return rig.take(); }
    // Binds `cc` to `control` as the user does: "Learn MIDI controller", then a move of the knob.
    void learn(const std::string& name, int cc, int value = 0) {
        control.learn(name);
        play("B0 " + Hex2(cc) + " " + Hex2(value));
        take();
    }
    static std::string Hex2(int byte) {
        const std::uint8_t b = static_cast<std::uint8_t>(byte);
        return HexText(&b, 1);
    }
    std::string tip(const char* name) const { return control.routing().tipOf(name).value_or(""); }

    Rig rig;
    Panel& panel = rig.panel;
    SoundDesign& design = rig.tambrel.design;
    InputQueue queue;
    InputReceiver receiver{queue};
    FakeInputSystem system{receiver};
    InputPort port{system};
    InputControl control{rig.tambrel, port, queue};
};

TEST(InputRouting, NotesAndExpressionOnAnyChannelGoToTheSynthesizerOnItsChannelInOrder) {
    InputRig in;
    in.play("93 3C 40 B5 01 40 E2 00 50 D4 30 A1 3C 20 BF 40 7F 89 3C 00 C0 30");
    EXPECT_EQ(
        in.take(),
        (Messages{{144, 60, 64}, {CC, 1, 64}, {PB, 0, 80}, {208, 48, 0}, {160, 60, 32}, {CC, 64, 127}, {128, 60, 0}}));
    // Its notes are the panel's sounding notes, as the keys' own are, and end with Panic.
    in.play("95 40 60");
    EXPECT_TRUE(in.rig.tambrel.keyboard.sounding.sounding(64));
    Panic(in.rig.tambrel.midi);
    EXPECT_FALSE(in.rig.tambrel.keyboard.sounding.any());
}

TEST(InputRouting, WhatPassedStraightThroughIsBookedButNotSentAgain) {
    InputRig in;
    // The JACK cycle wrote these itself; the window's thread only keeps the books.
    struct Cycle final : InputReceiver::ThruSink {
        explicit Cycle(InputReceiver& r) : receiver(r) {}
        bool write(const InputMessage& message) noexcept override {
            InputMessage passed = message;
            passed.passed = true;
            receiver.handOver(passed);
            return true;
        }
        InputReceiver& receiver;
    } cycle{in.receiver};
    const auto bytes = HexBytes("97 3C 40 B7 07 64");
    in.receiver.receive(bytes, 0, 512u, &cycle);
    in.control.received();
    EXPECT_TRUE(in.take().empty());
    EXPECT_EQ(in.rig.port.passedOn, (std::vector<std::uint32_t>{0x403C90, 0x6407B0}));
    EXPECT_TRUE(in.rig.tambrel.keyboard.sounding.sounding(60));
}

TEST(InputRouting, ALearnedControllerMovesAGlobalControlAsTheUsersMovesDoInOneUndoStepPerRun) {
    InputRig in;
    in.learn("sA", 74, 127); // the thumb at the top sends 127: the knob stands there
    EXPECT_EQ(in.control.routing().controllerOf("sA"), MidiController::ControlChange(74));
    EXPECT_EQ(in.tip("sA"), "CC 74 picks up at 127");
    for (int value : {126, 120, 100}) {
        in.rig.platform.advance(300ms);
        in.play("B0 4A " + InputRig::Hex2(value));
    }
    EXPECT_EQ(in.tip("sA"), "CC 74");
    // Learned controllers are not passed through: the control's own messages go out, linked.
    const Messages sent = in.take();
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ((Messages{sent.end() - 4, sent.end()}),
              (Messages{{CC, 23, 100}, {CC, 27, 100}, {CC, 31, 100}, {CC, 10, 100}}));
    EXPECT_EQ(in.panel.slider("sA2").Value(), 27);
    EXPECT_EQ(in.design.UndoLabel(), "Attack");
    in.design.Undo();
    EXPECT_EQ(in.panel.slider("sA").Value(), 0);
    EXPECT_EQ(in.panel.slider("sA3").Value(), 0);
    EXPECT_EQ(in.design.UndoLabel(), std::nullopt);
    // A move more than a second after the last is a step of its own.
    in.design.Redo();
    in.rig.platform.advance(1500ms);
    in.play("B0 4A 64"); // the undo and redo moved it: it waits for the knob, which stands there
    in.rig.platform.advance(1500ms);
    in.play("B0 4A 50");
    in.design.Undo();
    EXPECT_EQ(in.panel.slider("sA").Value(), 27);
}

TEST(InputRouting, PickupIgnoresTheKnobUntilItPassesTheControlOrComesWithinTwoSteps) {
    InputRig in;
    in.learn("sResonance", 20, 0);
    in.panel.slider("sResonance").setValue(100); // moved by something else: the mouse, say
    in.take();
    EXPECT_EQ(in.tip("sResonance"), "CC 20 picks up at 100");
    in.play("B0 14 10 B0 14 50 B0 14 61");
    EXPECT_TRUE(in.take().empty());
    in.play("B0 14 62"); // 98: within 2 of 100
    EXPECT_EQ(in.take(), (Messages{{CC, 14, 98}}));
    in.play("B0 14 20");
    EXPECT_EQ(in.take(), (Messages{{CC, 14, 32}}));

    // Passed over from below in one move, with nothing near on the way: picked up.
    in.panel.slider("sResonance").setValue(60);
    in.take();
    in.play("B0 14 28");
    in.play("B0 14 46");
    EXPECT_EQ(in.take(), (Messages{{CC, 14, 70}}));

    // After a Recall: memory 3 holds 90; the knob at 70 waits.
    in.panel.slider("sResonance").setValue(90);
    in.panel.buttonArray("kMemStore").userClick(3);
    in.panel.slider("sResonance").setValue(70);
    in.panel.buttonArray("kMemLoad").userClick(3);
    in.take();
    EXPECT_EQ(in.tip("sResonance"), "CC 20 picks up at 90");
    in.play("B0 14 47");
    EXPECT_TRUE(in.take().empty());

    // "Controllers jump": no waiting.
    in.control.setControllersJump(true);
    EXPECT_EQ(in.tip("sResonance"), "CC 20");
    in.play("B0 14 05");
    EXPECT_EQ(in.take(), (Messages{{CC, 14, 5}}));
}

TEST(InputRouting, PickupOnAnEnvelopeSliderAndACheckBoxGoesByWhatTheSynthesizerGets) {
    InputRig in;
    in.control.setControllersJump(false);
    in.learn("sA1", 21, 0);
    in.panel.slider("sA1").setValue(27); // sends 100
    in.take();
    EXPECT_EQ(in.tip("sA1"), "CC 21 picks up at 100");
    in.play("B0 15 1B"); // 27: far from 100
    EXPECT_TRUE(in.take().empty());
    in.play("B0 15 65");
    EXPECT_EQ(in.take(), (Messages{{CC, 23, 101}}));
    EXPECT_EQ(in.panel.slider("sA1").Value(), 26);

    in.learn("cReverse", 22, 0);
    in.panel.checkBox("cReverse").setValue(1);
    in.take();
    EXPECT_EQ(in.tip("cReverse"), "CC 22 picks up at 64 or more");
    in.play("B0 16 10");
    EXPECT_TRUE(in.take().empty());
    in.play("B0 16 40"); // on the box's side: it follows from now on
    in.play("B0 16 3F");
    EXPECT_EQ(in.take(), (Messages{{CC, 22, 0}}));
}

TEST(InputRouting, ValuesCoverTheWholeRangeAndFourteenBitPairsTheWholeCutoff) {
    InputRig in;
    in.control.setControllersJump(true);
    struct Case {
        const char* control;
        std::string bytes;
        Messages sent;
    };
    in.learn("sCutoff", 1);
    in.learn("sResonance", 74);
    in.learn("sA1", 75);
    in.learn("cLP", 80);
    in.learn("sVolume", 7); // a Click-only slider sends for its controller as for the keys
    const Case cases[] = {
        {"sCutoff", "B0 01 7F", {{PB, 127, 127}}}, // 7 bits alone: both ends
        {"sCutoff", "B0 01 00", {{PB, 0, 0}}},
        {"sCutoff", "B0 01 40 B0 21 05", {{PB, 5, 64}}}, // joined in the input's thread: one move
        {"sCutoff", "B0 01 7F 21 7F", {{PB, 127, 127}}},
        {"sCutoff", "B0 01 00 21 01", {{PB, 1, 0}}},
        {"sCutoff", "B0 21 02", {{PB, 2, 0}}},
        {"sResonance", "B0 4A 7F", {{CC, 14, 127}}},
        {"sResonance", "B0 4A 00", {{CC, 14, 0}}},
        {"sA1", "B0 4B 00", {{CC, 23, 0}}}, // the thumb at the bottom
        {"sA1", "B0 4B 7F", {{CC, 23, 127}}},
        {"cLP", "B0 50 3F", {{CC, 40, 0}}},
        {"cLP", "B0 50 40", {{CC, 40, 1}}},
        {"sVolume", "B0 07 64", {{CC, 41, 100}}},
    };
    for (const auto& c : cases) {
        in.play(c.bytes);
        EXPECT_EQ(in.take(), c.sent) << c.control << ": " << c.bytes;
    }
    // The Pitch Bend learned for a control is 14 bits of its own.
    in.control.learn("sDetune2");
    in.play("E5 00 40");
    in.play("E5 7F 7F");
    EXPECT_EQ(in.take(), (Messages{{CC, 15, 127}}));
    EXPECT_EQ(in.control.routing().controllerOf("sDetune2"), MidiController::PitchBend());
}

TEST(InputRouting, LearningBindsTheNextControllerMovesItFromElsewhereAndForgetting) {
    InputRig in;
    in.control.learn("sResonance");
    EXPECT_EQ(in.tip("sResonance"), "move a MIDI controller to learn it (Esc ends)");
    // A channel mode message is no knob: it passes through and the wait goes on.
    in.play("B0 7B 00 B0 4A 10 B0 07 20");
    EXPECT_EQ(in.take(), (Messages{{CC, 123, 0}, {CC, 7, 32}}));
    EXPECT_EQ(in.control.routing().controllerOf("sResonance"), MidiController::ControlChange(74));
    in.learn("sDetune3", 74);
    EXPECT_EQ(in.control.routing().controllerOf("sResonance"), std::nullopt);
    EXPECT_EQ(in.control.routing().controllerOf("sDetune3"), MidiController::ControlChange(74));
    in.control.learn("sFDepth");
    in.control.cancelLearn();
    in.play("B0 07 20");
    EXPECT_EQ(in.take(), (Messages{{CC, 7, 32}}));
    in.control.forget("sDetune3");
    in.play("B0 4A 10");
    EXPECT_EQ(in.take(), (Messages{{CC, 74, 16}}));
    EXPECT_EQ(in.control.routing().bindings(), std::vector<Binding>{});
}

TEST(InputRouting, AProgramChangeRecallsAsTheRecallButtonDoes) {
    InputRig in;
    in.panel.slider("sResonance").setValue(77);
    in.panel.buttonArray("kMemStore").userClick(5);
    in.panel.slider("sResonance").setValue(10);
    in.take();
    in.play("C3 05");
    EXPECT_EQ(in.panel.slider("sResonance").Value(), 77);
    EXPECT_EQ(in.design.Origin(), 5);
    EXPECT_EQ(in.design.UndoLabel(), "Recall memory 5");
    const Messages recalled = in.take();
    EXPECT_EQ(std::count(recalled.begin(), recalled.end(), ShortMessage{CC, 14, 77}),
              2); // its move, then the whole patch
    for (const auto& m : recalled)
        EXPECT_NE(m.status & 0xF0, 0xC0); // no Program Change reaches the synthesizer
    in.play("C0 15");                     // 21: no such memory
    in.control.setProgramChangeRecalls(false);
    in.play("C0 00");
    EXPECT_TRUE(in.take().empty());
    EXPECT_EQ(in.design.Origin(), 5);
}

TEST(InputRouting, WithLearnSelectedANoteFillsAStepAsAClickOnItsKeyDoes) {
    InputRig in;
    in.panel.option("oLearn").userClick();
    in.play("90 30 40 80 30 40"); // 48: the lowest key at Note Offset 48
    in.play("90 2F 40 90 79 40"); // 47 and 121: no key plays them
    in.play("90 3C 00");          // velocity 0: a Note Off
    in.play("99 78 40");          // 120, the highest key, on another channel
    const auto& sequencer = in.rig.tambrel.sequencer;
    EXPECT_EQ(sequencer.SeqNotes(1), 0);
    EXPECT_EQ(sequencer.SeqNotes(2), 72);
    EXPECT_EQ(sequencer.SeqNotes(3), std::nullopt);
    EXPECT_EQ(sequencer.SeqStep(), 3);
    EXPECT_EQ(in.take().size(), 6u); // every note went through too
}

TEST(InputRouting, AnInputThatGoesAwayEndsItsNotesAndNotThePanelsOwn) {
    InputRig in;
    in.panel.buttonArray("kKey").userMouseDown(1012); // the panel's own C4 (60)
    in.play("90 40 40 90 43 40 80 40 00 90 3C 50");
    in.take();
    in.control.portsChanged({NoAlsa(), Jack({"pads:out"})});
    EXPECT_EQ(in.take(), (Messages{{128, 60, 64}, {128, 67, 64}}));
    EXPECT_EQ(in.port.state(), (InputState{InputStatus::Waiting, "keys:out"}));
    // Back: it plays again; another chosen in the menu ends what the first left on.
    in.control.portsChanged({NoAlsa(), Jack({"keys:out", "pads:out"})});
    EXPECT_EQ(in.port.state().status, InputStatus::Open);
    in.play("90 45 40");
    in.take();
    in.control.choose({1, 1, "pads:out"});
    EXPECT_EQ(in.take(), (Messages{{128, 69, 64}}));
    in.play("90 46 40");
    in.take();
    in.control.chooseNone();
    EXPECT_EQ(in.take(), (Messages{{128, 70, 64}}));
    in.play("90 47 40");
    EXPECT_TRUE(in.take().empty());
}

TEST(InputRouting, EndeEndsTheInputsNotesBeforeTheOutputCloses) {
    InputRig in;
    in.play("90 40 40");
    Messages beforeClose;
    in.rig.port.whenClosed = [&] { beforeClose = in.rig.port.messages(); };
    EXPECT_TRUE(EndsTheApplication([&] { in.panel.button("kEnde").userClick(); }));
    EXPECT_EQ(beforeClose, (Messages{{144, 64, 64}, {128, 64, 64}}));
    EXPECT_FALSE(in.system.open);
}

TEST(InputRouting, BadBytesReachTheSynthesizerAsNothingWrong) {
    InputRig in;
    // A status byte ends SysEx; a real-time byte inside a Note On leaves it whole; a message cut
    // short by a status byte or by the end of its packet is dropped; running status goes on.
    in.play("F0 01 02 90 3C 40 F7 95 3C F8 40 B0 07 E0 00 3C 40 FE A0");
    in.play("3C 40");
    // Song Position, a Program Change cut short by an undefined status, a stray data byte, a
    // status alone: nothing.
    in.play("F2 01 02 C2 F4 7F 80");
    EXPECT_EQ(in.take(), (Messages{{144, 60, 64}, {144, 60, 64}, {PB, 0, 60}, {160, 60, 64}}));
}

TEST(InputRouting, AFloodOfMovesOnLearnedKnobsGivesTheLatestValuesAndLosesNoNote) {
    InputRig in;
    in.control.setControllersJump(true);
    in.learn("sResonance", 74);
    in.learn("sDetune2", 75);
    // Ten thousand moves before the window's thread looks, a note among every hundred.
    int notes = 0;
    for (int i = 0; i < 10000; ++i) {
        in.system.play({0xB0, static_cast<std::uint8_t>(74 + i % 2), static_cast<std::uint8_t>(i % 128)});
        if (i % 100 == 0) {
            in.system.play({0x90, static_cast<std::uint8_t>(36 + notes % 48), 0x40});
            ++notes;
        }
    }
    in.control.received();
    const Messages sent = in.take();
    const auto noteOns = std::count_if(sent.begin(), sent.end(), [](const ShortMessage& m) { return m.status == 144; });
    EXPECT_EQ(noteOns, notes);
    EXPECT_EQ(sent.size(), static_cast<std::size_t>(notes) + 2);
    EXPECT_EQ(in.panel.slider("sResonance").Value(), 9998 % 128);
    EXPECT_EQ(in.panel.slider("sDetune2").Value(), 9999 % 128);
}

TEST(InputRouting, TheInputsNotesAreOwedTheirNoteOffsWhenTheOutputComesBack) {
    TempFolder folder;
    FakePortSystem outputs;
    outputs.lists = {NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})};
    OutputPort output(outputs);
    FakePlatform platform;
    platform.folder = folder.path();
    Tambrel tambrel(output, platform);
    OutputControl control(output, tambrel.panel, tambrel.midi, {});
    tambrel.Form_Load();
    InputQueue queue;
    InputReceiver receiver(queue);
    FakeInputSystem inputs(receiver);
    inputs.lists = {NoAlsa(), Jack({"keys:out"})};
    InputPort port(inputs);
    port.choose(OutputChoice::FromText("keys:out"));
    InputControl input(tambrel, port, queue);
    input.start();
    outputs.take("e2e:capture");

    inputs.play(HexBytes("90 3C 40"));
    input.received();
    EXPECT_EQ(outputs.take("e2e:capture"), (std::vector<ShortMessage>{{144, 60, 64}}));
    outputs.serverStops(1);
    control.portsChanged(outputs.lists);
    inputs.play(HexBytes("80 3C 40")); // goes nowhere: owed
    input.received();
    outputs.lists = {NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})};
    control.portsChanged(outputs.lists);
    const auto sent = outputs.take("e2e:capture");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), (ShortMessage{128, 60, 64})); // first, then the whole patch
}

TEST(InputCaption, TellsOfAnInputWaitedForAndOfAControlThatLearns) {
    EXPECT_EQ(InputStateText({InputStatus::None, ""}), "");
    EXPECT_EQ(InputStateText({InputStatus::Open, "keys:out"}), "");
    EXPECT_EQ(InputStateText({InputStatus::Waiting, "keys:out"}), " - waiting for input keys:out");
    EXPECT_EQ(LearningText(std::nullopt), "");
    EXPECT_EQ(LearningText("sCutoff"), " - learning a MIDI controller for Filter Cutoff (Esc ends)");
    EXPECT_EQ(LearningText("sA"), " - learning a MIDI controller for Attack (Esc ends)");
}

} // namespace
} // namespace tambrel::testing
