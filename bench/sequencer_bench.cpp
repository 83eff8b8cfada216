// Prints how exactly the sequencer keeps time in the real window with the real 20 ms clock, and
// how soon a key press or a knob moved on the screen reaches the synthesizer, idle and during a
// run. Run it with sequencer_bench.sh, which gives it a private JACK server with a capture client
// on MIDI device 1 and a virtual X display.
//
// For each speed it plays the eight steps (all sounding) for the given number of steps and
// reports the step period against 150 + (R - 1) x 20 ms and the note length against 150 ms, on the
// moments the panel handed its notes over for and where the JACK peer received them, and how far
// ahead of its moment each Note On was handed over. It asserts nothing.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/QtPlatform.h"
#include "app/Tambrel.h"
#include "midi/RtMidiPort.h"
#include "panel/Layout.h"
#include "performance/TransportFollower.h"
#include "window/PanelClock.h"
#include "window/PanelWindow.h"
#include "window/PianoKeyboard.h"

namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as the capture client's stamps
using tambrel::ShortMessage;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stamped {
    double ms; // monotonic time in milliseconds
    ShortMessage message;
    double handedMs = NAN; // when the panel handed it over, for a message stamped with its due time
};

// Stamps every message the moment the panel hands it to the real port.
class StampingPort final : public tambrel::MidiPort {
public:
    explicit StampingPort(tambrel::MidiPort& out) : out_(out) { log.reserve(8192); }
    bool open(int deviceId) override { return out_.open(deviceId); }
    void send(std::uint32_t message) override {
        const auto handed = Clock::now();
        log.push_back({Ms(handed.time_since_epoch()), tambrel::Unpack(message)});
        out_.send(message);
        sendCost.push_back(Ms(Clock::now() - handed));
    }
    // A timed message is stamped with the moment it is due on the wire, and when it was handed over.
    void sendAt(std::uint32_t message, tambrel::MidiClock::time_point due) override { sendOnGrid(message, due, {}); }
    // One on a followed clock's grid, with the moment foreseen for it.
    void sendOnGrid(std::uint32_t message, tambrel::MidiClock::time_point due,
                    const tambrel::GridPoint& grid) override {
        const auto handed = Clock::now();
        log.push_back({Ms(due.time_since_epoch()), tambrel::Unpack(message), Ms(handed.time_since_epoch())});
        out_.sendOnGrid(message, due, grid);
        sendCost.push_back(Ms(Clock::now() - handed));
    }
    void close() override { out_.close(); }

    std::vector<Stamped> log;
    std::vector<double> sendCost; // milliseconds that the real port took for each message

private:
    tambrel::MidiPort& out_;
};

// Times what a step asks of the platform: its two pending-events points, and any hold of the thread.
class TimingPlatform final : public tambrel::Platform {
public:
    explicit TimingPlatform(tambrel::Platform& real) : real_(real) {}
    void LetPendingEventsRun() override {
        const auto start = Clock::now();
        real_.LetPendingEventsRun();
        eventRuns.push_back(Ms(Clock::now() - start));
    }
    void Sleep(int milliseconds) override { real_.Sleep(milliseconds); }
    Clock::time_point Now() const override { return real_.Now(); }
    void SleepUntil(Clock::time_point deadline) override {
        real_.SleepUntil(deadline);
        holds.push_back(Ms(Clock::now() - deadline));
    }
    void SetBusyPointer(bool busy) override { real_.SetBusyPointer(busy); }
    void EndApplication() override { real_.EndApplication(); }
    std::string ApplicationFolder() const override { return real_.ApplicationFolder(); }
    void ReportProblem(const std::string& message) override { real_.ReportProblem(message); }
    void ReportProblemBeforeEnd(const std::string& message) override { real_.ReportProblemBeforeEnd(message); }

    std::vector<double> eventRuns; // milliseconds each
    std::vector<double> holds;     // milliseconds past the end of each hold of the thread

private:
    tambrel::Platform& real_;
};

// Real pointer input through the X server (the XTest extension), loaded at run time so that the
// benchmark needs no development files beyond Qt's.
class FakePointer {
public:
    FakePointer() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_) return;
        open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeButtonEvent"));
        if (open_ && flush_ && close_ && motion_ && button_) display_ = open_(nullptr);
    }
    ~FakePointer() {
        if (display_) close_(display_);
    }
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;

    bool usable() const { return display_ != nullptr; }
    void moveTo(QPoint global) {
        motion_(display_, -1, global.x(), global.y(), 0);
        flush_(display_);
    }
    void button(bool press) {
        button_(display_, 1, press ? 1 : 0, 0);
        flush_(display_);
    }

private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    void* (*open_)(const char*) = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
};

// Lets the application's event loop run, with the panel's clock, for `ms`.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Spread {
    double p50 = 0, p99 = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto rank = [&](double q) {
        return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * v.size())) - 1)];
    };
    s.p50 = rank(0.50);
    s.p99 = rank(0.99);
    s.max = v.back();
    return s;
}

bool IsNoteOn(const ShortMessage& m) { return m.status == tambrel::kNoteOn; }

// Step periods and note lengths of one run of the sequencer, from its messages in order. A time
// that is not a number marks a message that did not arrive; periods and notes with one are left out.
void Report(const char* where, const std::vector<Stamped>& messages, double nominalMs, double noteMs = 150.0) {
    std::vector<double> periods, periodErrors, lengthErrors, onsets;
    double lastOnset = NAN;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (!IsNoteOn(messages[i].message)) continue;
        const double onset = messages[i].ms;
        onsets.push_back(onset);
        if (!std::isnan(onset) && !std::isnan(lastOnset)) {
            periods.push_back(onset - lastOnset);
            periodErrors.push_back(std::fabs(onset - lastOnset - nominalMs));
        }
        lastOnset = onset;
        if (i + 1 < messages.size() && messages[i + 1].message.byte1 == messages[i].message.byte1 &&
            !std::isnan(messages[i + 1].ms - onset))
            lengthErrors.push_back(std::fabs(messages[i + 1].ms - onset - noteMs));
    }
    if (periods.empty()) {
        std::printf("  %-8s too few steps\n", where);
        return;
    }
    double mean = 0;
    for (double p : periods)
        mean += p / static_cast<double>(periods.size());
    const Spread p = SpreadOf(periodErrors), l = SpreadOf(lengthErrors);
    // How far the 60th step after the first lies from where the grid puts it; where a step's Note On
    // did not arrive, the first one that did arrive counts, over its own number of steps.
    constexpr std::size_t kDriftSteps = 60;
    double drift = NAN;
    std::size_t first = 0;
    while (first < onsets.size() && std::isnan(onsets[first]))
        ++first;
    for (std::size_t j = first + kDriftSteps; j < onsets.size(); ++j)
        if (!std::isnan(onsets[j])) {
            drift = onsets[j] - onsets[first] - static_cast<double>(j - first) * nominalMs;
            break;
        }
    std::printf("  %-8s %4zu periods  mean %8.3f ms  error %+7.3f ms (%+6.3f %%)  |period error| p50 %6.3f p99 %6.3f "
                "max %6.3f ms  |note length - %.0f| p50 %6.3f p99 %6.3f max %6.3f ms  drift over 60 steps %+7.3f ms\n",
                where, periods.size(), mean, mean - nominalMs, 100.0 * (mean - nominalMs) / nominalMs, p.p50, p.p99,
                p.max, noteMs, l.p50, l.p99, l.max, drift);
}

// The peer's time of each message the port sent: the first message received with the same bytes
// that no earlier one took, a few places around the order sent (a message sent at once may
// overtake a timed one); not a number where the peer got none (a JACK cycle that the dummy driver
// missed under load loses its MIDI).
std::vector<Stamped> MatchAtPeer(const std::vector<Stamped>& sent, const std::vector<Stamped>& received,
                                 std::size_t& lost) {
    constexpr std::size_t kReach = 8;
    std::vector<Stamped> matched;
    std::vector<bool> taken(received.size(), false);
    std::size_t next = 0; // the first received message not taken yet
    lost = 0;
    for (const auto& s : sent) {
        std::size_t k = next;
        while (k < received.size() && k < next + kReach && (taken[k] || !(received[k].message == s.message)))
            ++k;
        if (k < received.size() && k < next + kReach) {
            matched.push_back({received[k].ms, s.message});
            taken[k] = true;
            while (next < received.size() && taken[next])
                ++next;
        } else {
            matched.push_back({NAN, s.message});
            ++lost;
        }
    }
    return matched;
}

// The events that reached the capture port, in order: "capture NS B1 B2 B3".
std::vector<Stamped> ReadCapture(const char* path) {
    std::vector<Stamped> events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string port;
        unsigned long long ns = 0;
        unsigned s = 0, b1 = 0, b2 = 0;
        if (!(fields >> port >> ns >> std::hex >> s >> b1 >> b2) || port != "capture") continue;
        events.push_back(
            {static_cast<double>(ns) / 1e6, {static_cast<int>(s), static_cast<int>(b1), static_cast<int>(b2)}});
    }
    return events;
}

struct Phase {
    int speed;               // own speed; -1 following the JACK transport
    std::size_t first, last; // the phase's messages in the port's log
    double stepMs = 0, noteMs = 150;
    int stepsPerBeat = 0;
};

// One press of the pointer's button: when it was pressed, and which message of the port's log
// it made (none: it made no message in time).
struct Press {
    double pressedMs;
    std::optional<std::size_t> message;
};

// Presses the pointer's button `count` times on the track of the slider `name`, at its right and
// left ends in turn (each press moves the thumb by its large change towards the press), from a
// thread of its own at moments that do not follow the window's, as a user's hand does, while the
// window's thread runs its event loop; then notes which Control Change each press made.
std::vector<Press> MoveKnob(tambrel::PanelWindow& window, const StampingPort& port, const char* name, int count) {
    std::vector<Press> presses;
    QWidget* slider = window.widget(name);
    if (!slider) return presses;
    const QPoint right = slider->mapToGlobal(QPoint(slider->width() - 4, slider->height() / 2));
    const QPoint left = slider->mapToGlobal(QPoint(4, slider->height() / 2));
    std::atomic<bool> done{false};
    std::thread hand([&] {
        FakePointer pointer;
        if (pointer.usable()) {
            for (int i = 0; i < count; ++i) {
                pointer.moveTo(i % 2 ? left : right);
                // 37 to 96 ms apart: the presses fall on every moment of a step.
                std::this_thread::sleep_for(std::chrono::milliseconds(37 + (i * 23) % 60));
                presses.push_back({Ms(Clock::now().time_since_epoch()), std::nullopt});
                pointer.button(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                pointer.button(false);
            }
        }
        done = true;
    });
    while (!done)
        RunFor(20);
    hand.join();
    RunFor(100);
    // The messages sent at once are stamped with the moment they were handed over, in order.
    for (auto& press : presses)
        for (std::size_t k = 0; k < port.log.size() && !press.message; ++k)
            if (port.log[k].message.status == tambrel::kControlChange && port.log[k].ms >= press.pressedMs)
                press.message = k;
    return presses;
}

void ReportPresses(const char* what, const std::vector<Press>& presses, const std::vector<Stamped>& sent,
                   const std::vector<Stamped>& atPeer) {
    std::vector<double> toPort, toPeer;
    for (const auto& press : presses) {
        if (!press.message) continue;
        toPort.push_back(sent[*press.message].ms - press.pressedMs);
        if (*press.message < atPeer.size() && !std::isnan(atPeer[*press.message].ms))
            toPeer.push_back(atPeer[*press.message].ms - press.pressedMs);
    }
    if (toPort.empty()) {
        std::printf("%s: not measured (no X display with the XTest extension)\n", what);
        return;
    }
    const Spread port = SpreadOf(toPort), peer = SpreadOf(toPeer);
    std::printf("%s, %zu presses, X input event sent to: handed to the port p50 %.3f p99 %.3f max %.3f ms; received "
                "by the peer p50 %.3f p99 %.3f max %.3f ms\n",
                what, toPort.size(), port.p50, port.p99, port.max, peer.p50, peer.p99, peer.max);
}

// How far ahead of its moment each Note On of `messages` was handed over.
void ReportLead(const std::vector<Stamped>& messages) {
    std::vector<double> late; // negative: ahead
    for (const auto& m : messages)
        if (IsNoteOn(m.message) && !std::isnan(m.handedMs)) late.push_back(m.handedMs - m.ms);
    if (late.empty()) return;
    const Spread s = SpreadOf(late);
    std::printf("  Note On handed over, from its moment: earliest %+7.3f p50 %+7.3f p99 %+7.3f latest %+7.3f ms\n",
                *std::min_element(late.begin(), late.end()), s.p50, s.p99, s.max);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tambrel::ApplyPanelLook();
    const int steps = std::max(10, argc > 1 ? std::atoi(argv[1]) : 100);
    const char* capturePath = std::getenv("E2E_CAPTURE_FILE");
    const char* jackPeriod = std::getenv("E2E_JACK_PERIOD");

    tambrel::RtMidiPort rtmidi("Tambrel controller");
    StampingPort port(rtmidi);
    tambrel::QtPlatform qtPlatform;
    TimingPlatform platform(qtPlatform);
    tambrel::Tambrel tambrel(port, platform);
    tambrel::PanelWindow window(tambrel.panel);
    tambrel.Form_Load();
    window.show();
    tambrel::PanelClock clock(tambrel.panel.timer());
    clock.start();
    RunFor(800);
    std::printf("MIDI output: %s\n", rtmidi.description().c_str());

    // Key press -> Note On: a real button press on the key of offset 12, through the X server.
    std::vector<double> pressLatency;
    FakePointer pointer;
    if (pointer.usable()) {
        // The key of offset 12, in the keyboard that draws the keys.
        const tambrel::PianoKeyboard* keys = window.keyboard();
        const QRect key = keys->keyRect(1012);
        pointer.moveTo(keys->mapToGlobal(QPoint(key.center().x(), key.bottom() - 10)));
        RunFor(100);
        for (int i = 0; i < 50; ++i) {
            const std::size_t before = port.log.size();
            const double pressedMs = Ms(Clock::now().time_since_epoch());
            pointer.button(true);
            RunFor(30);
            for (std::size_t j = before; j < port.log.size(); ++j)
                if (IsNoteOn(port.log[j].message)) {
                    pressLatency.push_back(port.log[j].ms - pressedMs);
                    break;
                }
            pointer.button(false);
            RunFor(30);
        }
    }
    // A knob moved: the resonance slider, which sends on every change.
    constexpr const char* kKnob = "sResonance";
    constexpr int kKnobPresses = 40;
    const std::vector<Press> knobIdle = MoveKnob(window, port, kKnob, kKnobPresses);

    // Eight sounding steps, learned from the keys of offsets 0 to 7.
    tambrel.panel.option("oLearn").userClick();
    auto& keys = tambrel.panel.buttonArray("kKey");
    for (int o = 0; o < 8; ++o) {
        keys.userMouseDown(tambrel::kLowestKeyIndex + o);
        keys.userMouseUp(tambrel::kLowestKeyIndex + o);
    }

    std::vector<Phase> phases;
    // Plays until `steps` + 1 Note Ons went out since `first`, then Idle and the step under way ends;
    // returns the end of the whole steps in the port's log.
    auto play = [&](std::size_t first) {
        tambrel.panel.option("oRun").userClick();
        auto onsets = [&] {
            return std::count_if(port.log.begin() + static_cast<long>(first), port.log.end(),
                                 [](const Stamped& s) { return IsNoteOn(s.message); });
        };
        while (onsets() < steps + 1)
            RunFor(20);
        tambrel.panel.option("oIdle").userClick();
        RunFor(700); // the step under way ends
        std::size_t last = port.log.size();
        // Only whole steps up to the (steps + 1)-th Note On and its Note Off.
        long seen = 0;
        for (std::size_t j = first; j < port.log.size(); ++j)
            if (IsNoteOn(port.log[j].message) && ++seen == steps + 1) last = std::min(j + 2, port.log.size());
        return last;
    };
    // Following the JACK transport, where a timebase master rolls it (sequencer_bench.sh starts one).
    tambrel::TransportFollower transport([&] { return rtmidi.transport(); },
                                         {[&](bool hold) { rtmidi.holdTransportStarts(hold); },
                                          [&](std::uint32_t epoch) { rtmidi.readyToStart(epoch); }});
    const auto rolling = rtmidi.transport();
    if (rolling && rolling->cycle.bbt && rolling->cycle.rolling) {
        std::printf("JACK transport: a timebase master at %.4f BPM, rolling\n", rolling->cycle.bpm);
        tambrel.sequencer.followClock(tambrel::ClockSource::JackTransport, &transport);
        for (int perBeat : {2, 4}) {
            tambrel.sequencer.setStepsPerBeat(perBeat);
            const std::size_t first = port.log.size();
            const std::size_t last = play(first);
            const double stepMs = 60000.0 / rolling->cycle.bpm / perBeat;
            phases.push_back({-1, first, last, stepMs, std::min(150.0, stepMs), perBeat});
        }
        tambrel.sequencer.followClock(tambrel::ClockSource::Own, nullptr);
    } else {
        std::printf("JACK transport: no timebase master rolling it: the followed clock is not measured\n");
    }
    for (int speed : {5, 19, 20, 0}) {
        tambrel.panel.slider("sSeqSpeed").setValue(speed);
        const std::size_t first = port.log.size();
        const std::size_t last = play(first);
        const int reload = 20 - speed;
        phases.push_back({speed, first, last, 150.0 + (std::max(reload, 1) - 1) * 20.0});
    }

    // The knob moved while the sequencer runs at the top speed.
    tambrel.panel.slider("sSeqSpeed").setValue(20);
    tambrel.panel.option("oRun").userClick();
    RunFor(500);
    const std::vector<Press> knobInRun = MoveKnob(window, port, kKnob, kKnobPresses);
    tambrel.panel.option("oIdle").userClick();
    RunFor(700);
    RunFor(300); // the capture client writes out what it got

    std::vector<Stamped> peer;
    if (capturePath) peer = ReadCapture(capturePath);
    std::size_t lost = 0;
    const std::vector<Stamped> atPeer = MatchAtPeer(port.log, peer, lost);
    const bool peerHeard = !peer.empty();

    std::printf("\nSequencer timing, real 20 ms clock, %d steps per speed\n", steps);
    if (jackPeriod)
        std::printf("JACK peer: dummy driver, %s frames at 48000 Hz = %.2f ms period; the peer's figures are at the "
                    "frames the capture got each message at\n",
                    jackPeriod, std::atof(jackPeriod) * 1000.0 / 48000.0);
    if (!peerHeard)
        std::printf("JACK peer: nothing received (no capture file, or no JACK): no peer figures\n");
    else if (lost > 0)
        std::printf("JACK peer: %zu of the %zu messages sent did not arrive (missed JACK cycles); left out below\n",
                    lost, port.log.size());
    for (const auto& phase : phases) {
        if (phase.speed < 0)
            std::printf("following the JACK transport, %d steps a beat: a step every %.3f ms, notes of %.3f ms\n",
                        phase.stepsPerBeat, phase.stepMs, phase.noteMs);
        else
            std::printf("speed %2d (R = %2d), nominal step period %.0f ms\n", phase.speed, 20 - phase.speed,
                        phase.stepMs);
        const double nominal = phase.stepMs;
        const auto at = [&](const std::vector<Stamped>& log) {
            return std::vector<Stamped>(log.begin() + static_cast<long>(phase.first),
                                        log.begin() + static_cast<long>(phase.last));
        };
        Report("due", at(port.log), nominal, phase.noteMs);
        if (peerHeard) Report("peer", at(atPeer), nominal, phase.noteMs);
        ReportLead(at(port.log));
    }
    const Spread cost = SpreadOf(port.sendCost);
    std::printf("the real port's time per message p50 %.3f p99 %.3f max %.3f ms\n", cost.p50, cost.p99, cost.max);
    std::vector<double> afterNoteOn, afterNoteOff; // a step's two points, in turn
    for (std::size_t i = 0; i < platform.eventRuns.size(); ++i)
        (i % 2 ? afterNoteOff : afterNoteOn).push_back(platform.eventRuns[i]);
    const Spread on = SpreadOf(afterNoteOn), off = SpreadOf(afterNoteOff), holds = SpreadOf(platform.holds);
    std::printf("inside the steps: pending events after the Note On p50 %.3f p99 %.3f max %.3f ms, after the Note Off "
                "p50 %.3f p99 %.3f max %.3f ms\n",
                on.p50, on.p99, on.max, off.p50, off.p99, off.max);
    std::printf("the window's thread held for a note: %zu times (overrun past the hold's end p50 %.3f p99 %.3f max "
                "%.3f ms)\n",
                platform.holds.size(), holds.p50, holds.p99, holds.max);
    if (pressLatency.empty()) {
        std::printf("key press -> Note On: not measured (no X display with the XTest extension)\n");
    } else {
        const Spread s = SpreadOf(pressLatency);
        std::printf("key press -> Note On, X input event sent to message handed to the port, %zu presses: p50 %.3f "
                    "p99 %.3f max %.3f ms\n",
                    pressLatency.size(), s.p50, s.p99, s.max);
    }
    ReportPresses("knob moved, idle", knobIdle, port.log, atPeer);
    ReportPresses("knob moved during a run at speed 20", knobInRun, port.log, atPeer);
    std::fflush(stdout);
    return 0;
}
