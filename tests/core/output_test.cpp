#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/OutputControl.h"
#include "app/Tambrel.h"
#include "midi/PortWatch.h"
#include "sound/WholePatch.h"
#include "support/FakePortSystem.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

constexpr int CC = 176;
const std::string kCaption = "Tambrel controller";

// The whole panel on an output over fake MIDI systems, with the menu's and the watch's way in.
struct OutputRig {
    explicit OutputRig(PortLists lists, OutputChoice choice = {}) {
        platform.folder = folder.path();
        system.lists = std::move(lists);
        port.choose(std::move(choice));
    }
    // The panel's start; what it sent on the way is left out of what the ports received.
    void load() {
        tambrel.Form_Load();
        system.received.clear();
        system.dropped = 0;
    }
    std::string caption() const { return OutputCaption(port.state()); }
    // The lists change, and the watch reports it.
    void listsBecome(PortLists lists) {
        system.lists = lists;
        control.portsChanged(std::move(lists));
    }
    // The whole patch as the panel stands now.
    Messages wholePatch() { return WholePatchOf(panel); }

    TempFolder folder;
    FakePortSystem system;
    MonitorTap tap;
    OutputPort port{system, &tap};
    FakePlatform platform;
    Tambrel tambrel{port, platform};
    Panel& panel = tambrel.panel;
    std::vector<std::string> remembered;
    OutputControl control{port, panel, tambrel.midi, [this](const std::string& name) { remembered.push_back(name); }};
};

TEST(Output, NothingChosenOpensDeviceOneOfTheFirstSystemThatHasIt) {
    struct Case {
        PortLists lists;
        std::string device1;
    };
    const Case cases[] = {
        {{NoAlsa(), Jack({"e2e:decoy", "e2e:capture", "e2e:third"})}, "e2e:capture"},
        {{Alsa({"only one 14:0"}), Jack({"j:0", "j:1"})}, "j:1"},
        {{Alsa({"a 14:0", "b 20:0"}), Jack({"j:0", "j:1"})}, "b 20:0"},
    };
    for (const auto& c : cases) {
        OutputRig rig(c.lists);
        rig.load();
        EXPECT_EQ(rig.system.opened, std::vector<std::string>{c.device1});
        EXPECT_EQ(rig.caption(), kCaption);
        rig.panel.slider("sResonance").userMove(5, SliderInput::Mouse);
        EXPECT_EQ(rig.system.take(c.device1), (Messages{{CC, 14, 5}}));
        EXPECT_EQ(rig.system.receivedTotal(), 0u); // nothing anywhere else
    }
}

TEST(Output, WithoutDeviceOneTheCaptionSaysSoAndNoOtherPortIsTakenSilently) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy"})});
    rig.load();
    EXPECT_EQ(rig.caption(), kCaption + " - no MIDI output");
    EXPECT_FALSE(rig.system.open);
    rig.panel.button("Command1").userClick(); // sends go nowhere, the panel works
    EXPECT_GT(rig.system.dropped, 0);

    rig.listsBecome({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})});
    EXPECT_FALSE(rig.system.open);
    EXPECT_EQ(rig.caption(), kCaption + " - no MIDI output");
}

TEST(Output, ARememberedPortAbsentAtStartIsAwaitedAndOpenedWithTheWholePatchWhenItAppears) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})}, {"Synth:Synth MIDI 1", std::nullopt});
    rig.load();
    EXPECT_EQ(rig.caption(), kCaption + " - waiting for Synth:Synth MIDI 1");
    EXPECT_FALSE(rig.system.open); // never device 1 instead
    rig.panel.slider("sResonance").userMove(9, SliderInput::Mouse);
    EXPECT_EQ(rig.system.receivedTotal(), 0u);

    rig.listsBecome({Alsa({"Synth:Synth MIDI 1 24:0"}), Jack({"e2e:decoy", "e2e:capture"})});
    EXPECT_EQ(rig.caption(), kCaption);
    const auto patch = rig.system.take("Synth:Synth MIDI 1 24:0");
    EXPECT_EQ(patch.size(), 32u);
    EXPECT_EQ(patch, rig.wholePatch());
    EXPECT_EQ(patch[24], (ShortMessage{CC, 14, 9})); // what the panel shows, set while waiting
}

TEST(Output, AVanishedPortIsNoticedAndReopenedFollowedByTheWholePatch) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy", "e2e:capture", "out:capture"})}, {"out:capture", std::nullopt});
    rig.load();
    ASSERT_EQ(rig.system.opened, std::vector<std::string>{"out:capture"});

    rig.listsBecome({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})});
    EXPECT_EQ(rig.caption(), kCaption + " - waiting for out:capture");
    EXPECT_FALSE(rig.system.open);
    rig.panel.slider("sA").userMove(90, SliderInput::Mouse);
    EXPECT_EQ(rig.system.receivedTotal(), 0u);

    // Back in another place of the list: found by its name.
    rig.listsBecome({NoAlsa(), Jack({"out:capture", "e2e:decoy", "e2e:capture"})});
    EXPECT_EQ(rig.caption(), kCaption);
    EXPECT_EQ(rig.system.take("out:capture"), rig.wholePatch());
    EXPECT_EQ(rig.system.receivedTotal(), 0u);

    // Another port coming or going leaves the open one alone: no second whole patch.
    rig.listsBecome({NoAlsa(), Jack({"new:port", "out:capture", "e2e:decoy"})});
    EXPECT_EQ(rig.system.opened.size(), 2u);
    EXPECT_EQ(rig.port.current()->index, 1u);
    EXPECT_EQ(rig.system.receivedTotal(), 0u);
}

TEST(Output, DeviceOneThatVanishesIsAwaitedByItsNameNotByItsNumber) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})});
    rig.load();
    rig.listsBecome({NoAlsa(), Jack({"e2e:decoy", "other:port"})});
    EXPECT_EQ(rig.caption(), kCaption + " - waiting for e2e:capture");
    EXPECT_FALSE(rig.system.open);
    rig.listsBecome({NoAlsa(), Jack({"e2e:decoy", "other:port", "e2e:capture"})});
    EXPECT_EQ(rig.system.open->name, "e2e:capture");
    EXPECT_EQ(rig.system.take("e2e:capture").size(), 32u);
}

// A JACK server that stops under the open port and starts again: the panel goes on, waits for the
// port by its name (the chosen one or the one device 1 named), and on its return sends the Note Off
// of the key let go meanwhile, then the whole patch. The Note Off is owed even when it went out
// after the server stopped and before the watch noticed.
TEST(Output, AServerThatStopsAndStartsAgainGetsTheOwedNoteOffsThenTheWholePatch) {
    const PortLists running{NoAlsa(), Jack({"e2e:decoy", "e2e:capture", "out:capture"})};
    const OutputChoice device1;
    const OutputChoice named{"out:capture", std::nullopt};
    for (const auto& [choice, port] : {std::pair{device1, "e2e:capture"}, std::pair{named, "out:capture"}}) {
        OutputRig rig(running, choice);
        rig.load();
        ASSERT_EQ(rig.system.open->name, port);
        auto& keys = rig.panel.buttonArray("kKey");
        keys.userClick(1012); // ended in time: owes nothing
        keys.userMouseDown(1000);
        const ShortMessage held = rig.system.take(port).back();
        ASSERT_EQ(held.status, 144);

        rig.system.serverStops(1);
        keys.userMouseUp(1000); // into the stopped server: lost
        rig.control.portsChanged(rig.system.lists);
        EXPECT_EQ(rig.caption(), kCaption + " - waiting for " + port);
        EXPECT_FALSE(rig.system.open);
        keys.userClick(1005); // its Note On went nowhere: owes nothing
        rig.panel.slider("sResonance").userMove(7, SliderInput::Mouse);

        rig.listsBecome({NoAlsa(), Jack({})}); // the server is back, its clients not yet
        EXPECT_FALSE(rig.system.open);
        rig.listsBecome(running);
        EXPECT_EQ(rig.caption(), kCaption);
        Messages expected{{128, held.byte1, 64}};
        for (const auto& m : rig.wholePatch())
            expected.push_back(m);
        EXPECT_EQ(rig.system.take(port), expected);
        EXPECT_EQ(rig.system.receivedTotal(), 0u);
        EXPECT_EQ(rig.system.callsIntoDeadServer, 0);

        // Paid once: the next return of the port gets the whole patch alone.
        rig.listsBecome({NoAlsa(), Jack({"e2e:decoy"})});
        rig.listsBecome(running);
        EXPECT_EQ(rig.system.take(port), rig.wholePatch());
    }
}

// The sequencer's notes carry their due time to the MIDI system; the monitor and the owed Note
// Offs take them as any other message.
TEST(Output, TimedMessagesReachTheSystemWithTheirDueTimeAndAreRecordedAndOwedLikeTheOthers) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})});
    rig.load();
    const std::uint64_t mark = rig.tap.total();
    const auto due = MidiClock::now() + std::chrono::milliseconds(150);
    rig.tambrel.midi.MidiSendAt(144, 60, 64, due);
    rig.tambrel.midi.MidiSend(CC, 71, 5);
    EXPECT_EQ(rig.system.take("e2e:capture"), (Messages{{144, 60, 64}, {CC, 71, 5}}));
    EXPECT_EQ(rig.system.dues["e2e:capture"], std::vector{due});

    rig.system.serverStops(1);
    rig.tambrel.midi.MidiSendAt(128, 60, 64, due); // lost with the server
    const auto sent = rig.tap.since(mark);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].delivered);
    EXPECT_FALSE(sent[2].delivered);
    EXPECT_EQ(rig.port.owedNoteOffs(), std::vector{*PackShortMessage(128, 60, 64)});
}

// Started while no MIDI system ran: when one appears, the panel opens what it would have opened at
// its start, and sends the whole patch since its start-up went nowhere. A server that comes before
// the clients whose ports it lists opens device 1 once it exists.
TEST(Output, AMidiSystemThatAppearsAfterTheStartOpensTheChosenPortOrTheDeviceAndGetsTheWholePatch) {
    struct Case {
        const char* what;
        OutputChoice choice;
        std::vector<PortLists> steps; // the output opens at the last one
        std::string port;
    };
    const PortLists jack{NoAlsa(), Jack({"e2e:decoy", "e2e:capture", "j:2"})};
    const Case cases[] = {
        {"nothing chosen: device 1", {}, {jack}, "e2e:capture"},
        {"a device number", OutputChoice::FromText("2"), {jack}, "j:2"},
        {"a port name", {"j:2", std::nullopt}, {{NoAlsa(), Jack({"e2e:decoy"})}, jack}, "j:2"},
        {"the server before its clients",
         {},
         {{NoAlsa(), Jack({})}, {NoAlsa(), Jack({"e2e:decoy"})}, jack},
         "e2e:capture"},
        {"the ALSA sequencer loaded", {}, {{Alsa({"Midi Through 14:0", "Synth 20:0"}), NoJack()}}, "Synth 20:0"},
    };
    for (const auto& c : cases) {
        OutputRig rig({NoAlsa(), NoJack()}, c.choice);
        rig.load();
        EXPECT_EQ(rig.caption(), kCaption + (c.choice.name.empty() ? " - no MIDI output" : " - waiting for j:2"))
            << c.what;
        rig.panel.slider("sResonance").userMove(7, SliderInput::Mouse);
        for (std::size_t i = 0; i + 1 < c.steps.size(); ++i) {
            rig.listsBecome(c.steps[i]);
            EXPECT_FALSE(rig.system.open) << c.what;
        }
        rig.listsBecome(c.steps.back());
        EXPECT_EQ(rig.caption(), kCaption) << c.what;
        EXPECT_EQ(rig.system.opened, std::vector<std::string>{c.port}) << c.what;
        EXPECT_EQ(rig.system.take(c.port), rig.wholePatch()) << c.what;
    }
}

TEST(Output, APortChosenInTheMenuIsOpenedRememberedByItsSeenNameAndGetsTheWholePatch) {
    OutputRig rig({Alsa({"Synth:Synth MIDI 1 24:0"}), Jack({"e2e:decoy", "e2e:capture"})});
    rig.load();
    ASSERT_EQ(rig.system.open->name, "e2e:capture");

    rig.control.choose({0, 0, "Synth:Synth MIDI 1 24:0"});
    EXPECT_EQ(rig.remembered, std::vector<std::string>{"Synth:Synth MIDI 1"});
    EXPECT_EQ(rig.system.take("Synth:Synth MIDI 1 24:0"), rig.wholePatch());
    rig.panel.slider("sResonance").userMove(3, SliderInput::Mouse);
    EXPECT_EQ(rig.system.take("Synth:Synth MIDI 1 24:0"), (Messages{{CC, 14, 3}}));
    EXPECT_TRUE(rig.system.take("e2e:capture").empty());
}

TEST(Output, APortThatWillNotOpenLeavesThePanelWaitingAndRunning) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy", "busy:port"})}, {"busy:port", std::nullopt});
    rig.system.refused = {"busy:port"};
    rig.load();
    EXPECT_EQ(rig.caption(), kCaption + " - waiting for busy:port");
    rig.system.refused.clear();
    rig.control.rescan(); // the user's Rescan tries again
    EXPECT_EQ(rig.caption(), kCaption);
    EXPECT_EQ(rig.system.take("busy:port").size(), 32u);
}

// A synthesizer client that registers its input and activates seconds later (it loads its sounds
// first), a server briefly at its limits: the port is listed but refuses the connection, and the
// lists need not change again before it would accept. The panel waits for it by its name (the
// chosen one, or the one device 1 named), tries it again at the watch's ticks, and once it opens
// sends the Note Off it owes, then the whole patch.
TEST(Output, AListedPortThatRefusesIsTriedAgainAtTheWatchTicksUntilItOpens) {
    struct Case {
        OutputChoice choice;
        std::string port;
        PortLists gone; // the lists without that port
    };
    const PortLists running{NoAlsa(), Jack({"e2e:decoy", "e2e:capture", "slow:in"})};
    const Case cases[] = {
        {{}, "e2e:capture", {NoAlsa(), Jack({"e2e:decoy", "slow:in"})}},
        {{"slow:in", std::nullopt}, "slow:in", {NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})}},
    };
    for (const auto& [choice, port, gone] : cases) {
        OutputRig rig(running, choice);
        rig.load();
        ASSERT_EQ(rig.system.open->name, port);
        auto& keys = rig.panel.buttonArray("kKey");
        keys.userMouseDown(1000);
        const ShortMessage held = rig.system.take(port).back();
        rig.listsBecome(gone);  // the synthesizer's client ends
        keys.userMouseUp(1000); // owed

        rig.system.refused = {port}; // registered again, not active yet
        rig.listsBecome(running);
        EXPECT_EQ(rig.caption(), kCaption + " - waiting for " + port) << port;
        EXPECT_TRUE(rig.port.retrying()) << port;
        rig.panel.slider("sResonance").userMove(7, SliderInput::Mouse);
        for (int tick = 0; tick < 6; ++tick)
            rig.control.portsChanged(rig.system.lists); // the watch's ticks, the lists unchanged
        EXPECT_FALSE(rig.system.open) << port;
        EXPECT_GT(rig.system.refusals, 1) << port;

        rig.system.refused.clear(); // active now
        for (int tick = 0; tick < 4 && !rig.system.open; ++tick)
            rig.control.portsChanged(rig.system.lists);
        EXPECT_EQ(rig.caption(), kCaption) << port;
        EXPECT_FALSE(rig.port.retrying()) << port;
        Messages expected{{128, held.byte1, 64}};
        for (const auto& m : rig.wholePatch())
            expected.push_back(m);
        EXPECT_EQ(rig.system.take(port), expected) << port;
        rig.control.portsChanged(rig.system.lists);
        EXPECT_EQ(rig.system.receivedTotal(), 0u) << port; // opened once
    }
}

// A port that refuses at the start (device 1 included) is awaited by its name and tried again,
// less often the longer it refuses, down to once every four ticks of the watch; the user's Rescan
// tries it at once.
TEST(Output, ARefusingPortIsTriedLessOftenButNeverGivenUp) {
    const PortLists lists{NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})};
    for (const auto& choice : {OutputChoice{}, OutputChoice{"e2e:capture", std::nullopt}}) {
        OutputRig rig(lists, choice);
        rig.system.refused = {"e2e:capture"};
        rig.load();
        EXPECT_EQ(rig.caption(), kCaption + " - waiting for e2e:capture");
        std::vector<int> tries;
        for (int tick = 1; tick <= 24; ++tick) {
            const int before = rig.system.refusals;
            rig.control.portsChanged(lists);
            if (rig.system.refusals > before) tries.push_back(tick);
        }
        EXPECT_EQ(tries, (std::vector<int>{1, 3, 7, 11, 15, 19, 23}));
        const int before = rig.system.refusals;
        rig.control.rescan();
        EXPECT_EQ(rig.system.refusals, before + 1);
        rig.system.refused.clear();
        rig.control.rescan();
        EXPECT_EQ(rig.caption(), kCaption);
        EXPECT_EQ(rig.system.take("e2e:capture"), rig.wholePatch());
    }
}

TEST(Output, ADeviceNumberOnTheCommandLineOpensThatDevice) {
    OutputRig rig({NoAlsa(), Jack({"j:0", "j:1", "j:2"})}, OutputChoice::FromText("2"));
    rig.load();
    EXPECT_EQ(rig.system.opened, std::vector<std::string>{"j:2"});
    OutputRig absent({NoAlsa(), Jack({"j:0"})}, OutputChoice::FromText("7"));
    absent.load();
    EXPECT_EQ(absent.caption(), kCaption + " - no MIDI output");
}

TEST(Output, AfterEndeAReturningPortIsNotReopened) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})});
    rig.load();
    rig.listsBecome({NoAlsa(), Jack({"e2e:decoy"})});
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.button("kEnde").userClick(); }));
    rig.listsBecome({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})});
    EXPECT_FALSE(rig.system.open);
    EXPECT_EQ(rig.system.receivedTotal(), 0u);
}

TEST(Output, PanicSendsANoteOffForEveryNoteThenAllNotesOff) {
    OutputRig rig({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})});
    rig.load();
    rig.control.panic();
    Messages expected;
    for (int note = 0; note < 128; ++note)
        expected.push_back({128, note, 64});
    expected.push_back({CC, 123, 0});
    EXPECT_EQ(rig.system.take("e2e:capture"), expected);
}

// The port opened ahead, on a thread of its own, while the window is built: the window reads the
// output's state (for its caption) before the load's open takes the connection up, and then reads
// the state of no output opened yet, never the one the thread is writing.
TEST(Output, TheStateFollowsTheOpenThatTakesUpTheConnectionMadeAhead) {
    // The fake systems, telling when the thread has opened the port.
    struct Signalling final : PortSystem {
        PortLists listPorts() override { return inner.listPorts(); }
        bool openPort(const PortRef& port) override {
            const bool opened = inner.openPort(port);
            std::lock_guard lock(mutex);
            done = true;
            cv.notify_all();
            return opened;
        }
        bool deliver(std::uint32_t message) override { return inner.deliver(message); }
        void closePort() override { inner.closePort(); }
        FakePortSystem inner;
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    } system;
    system.inner.lists = {NoAlsa(), Jack({"e2e:decoy", "e2e:capture"})};
    OutputPort port(system);
    int observed = 0;
    port.setObserver([&] { ++observed; });
    port.openAhead(1);
    {
        std::unique_lock lock(system.mutex);
        ASSERT_TRUE(system.cv.wait_for(lock, std::chrono::seconds(10), [&] { return system.done; }));
    }
    EXPECT_EQ(port.state(), OutputState{});
    EXPECT_TRUE(port.ports().empty());
    EXPECT_FALSE(port.current());
    EXPECT_EQ(observed, 0);

    EXPECT_TRUE(port.open(1));
    EXPECT_EQ(port.state(), (OutputState{OutputStatus::Open, "e2e:capture"}));
    EXPECT_EQ(port.current()->name, "e2e:capture");
    EXPECT_EQ(observed, 1); // the caption is told once the state is the window's to read
}

TEST(OutputChoice, DigitsAreADeviceNumberAnythingElseAName) {
    EXPECT_EQ(OutputChoice::FromText("1").device, 1);
    EXPECT_EQ(OutputChoice::FromText("12").device, 12);
    for (const char* name : {"Port 1", "-1", "1a", "tambrel_out:capture", "9999999999"}) {
        const auto choice = OutputChoice::FromText(name);
        EXPECT_FALSE(choice.device) << name;
        EXPECT_EQ(choice.name, name);
    }
}

TEST(PortListText, NumbersThePortsOfEverySystem) {
    EXPECT_EQ(PortListText({NoAlsa(), Jack({"e2e:decoy", "e2e:capture"}), Windows({})}),
              "ALSA: not available\n"
              "JACK:\n"
              "  0  e2e:decoy\n"
              "  1  e2e:capture\n"
              "Windows MultiMedia: no ports\n");
}

// The watch on its own thread: it reports changes only, and nothing while the lists stay.
TEST(PortWatch, ReportsEachChangeOnceAndNothingWhileTheListsStay) {
    std::mutex mutex;
    std::condition_variable cv;
    int listings = 0;
    std::vector<PortLists> reported;
    const std::vector<PortLists> script{
        {Jack({"a"})}, {Jack({"a"})}, {Jack({"a", "b"})}, {Jack({"a", "b"})}, {Jack({"b"})}};
    {
        PortWatch watch(
            [&] {
                return [&] {
                    std::lock_guard lock(mutex);
                    const auto lists = script[std::min<std::size_t>(listings, script.size() - 1)];
                    ++listings;
                    cv.notify_all();
                    return lists;
                };
            },
            std::chrono::hours(1), // only rescans list
            [&](const PortLists& lists) {
                std::lock_guard lock(mutex);
                reported.push_back(lists);
            });
        watch.start({Jack({"a"})});
        for (int n = 1; n <= 5; ++n) {
            watch.rescan();
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return listings >= n; }));
        }
    } // joins: every report is in
    EXPECT_EQ(reported, (std::vector<PortLists>{{Jack({"a", "b"})}, {Jack({"b"})}}));
}

// While the output waits for a port that is listed but refuses, the watch reports every listing,
// changed or not, so that the port is tried again.
TEST(PortWatch, ReportsEveryListingWhileAskedTo) {
    std::mutex mutex;
    std::condition_variable cv;
    int listings = 0;
    int reports = 0;
    std::atomic<bool> everyTick{true};
    {
        PortWatch watch(
            [&] {
                return [&] {
                    std::lock_guard lock(mutex);
                    ++listings;
                    cv.notify_all();
                    return PortLists{Jack({"a"})};
                };
            },
            std::chrono::hours(1),
            [&](const PortLists&) {
                std::lock_guard lock(mutex);
                ++reports;
                if (reports == 3) everyTick = false;
                cv.notify_all();
            },
            [&] { return everyTick.load(); });
        watch.start({Jack({"a"})});
        for (int n = 1; n <= 5; ++n) {
            watch.rescan();
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return listings >= n; }));
        }
    }
    EXPECT_EQ(reports, 3);
}

} // namespace
} // namespace tambrel::testing
