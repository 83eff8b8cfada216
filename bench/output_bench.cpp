// Prints what the output's monitoring costs: how long a "Randomize" press takes from the click to
// the last message handed to the MIDI system, with the monitor window closed and open (its
// refresh timer running, its list full), and what recording one message into the tap costs.
// Runs the real window and event loop on the offscreen platform.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/QtPlatform.h"
#include "app/Tambrel.h"
#include "midi/OutputPort.h"
#include "sound/MessageMeaning.h"
#include "window/MonitorWindow.h"
#include "window/PanelWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two ports; every send is stamped, as the MIDI system would take it.
class StampingSystem final : public tambrel::PortSystem {
public:
    tambrel::PortLists listPorts() override { return {{"bench", tambrel::MidiSystemKind::Other, true, {"0", "1"}}}; }
    bool openPort(const tambrel::PortRef&) override { return true; }
    bool deliver(std::uint32_t) override {
        last = Clock::now();
        ++count;
        return true;
    }
    void closePort() override {}
    Clock::time_point last;
    long count = 0;
};

void RunEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    double median, p90, max, messages;
    int refreshesInside; // presses during which the monitor read the tap
};

Figures MeasurePresses(tambrel::Tambrel& tambrel, StampingSystem& system, const tambrel::MonitorWindow& monitor,
                       int presses) {
    std::vector<double> us;
    const long before = system.count;
    int inside = 0;
    for (int i = 0; i < presses; ++i) {
        // Pauses of varying length, so that the monitor's refresh falls anywhere in the press.
        RunEventLoopFor(13 + (i * 37) % 97);
        const auto read = monitor.readUpTo();
        const auto start = Clock::now();
        tambrel.panel.button("Command1").userClick();
        us.push_back(std::chrono::duration<double, std::micro>(system.last - start).count());
        inside += monitor.readUpTo() != read ? 1 : 0;
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 9 / 10], us.back(), static_cast<double>(system.count - before) / presses,
            inside};
}

void Print(const char* what, const Figures& f) {
    std::printf("%-38s median %7.1f us  p90 %7.1f us  max %7.1f us  %4.1f messages/press  refreshed inside %d\n", what,
                f.median, f.p90, f.max, f.messages, f.refreshesInside);
}

double NanosecondsPerSend(tambrel::OutputPort& port, int sends) {
    const auto start = Clock::now();
    for (int i = 0; i < sends; ++i)
        port.send(0x7F0AB0u);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / sends;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tambrel::ApplyPanelLook();
    const int presses = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;

    StampingSystem system;
    tambrel::MonitorTap tap;
    tambrel::OutputPort port(system, &tap);
    tambrel::QtPlatform platform;
    tambrel::Tambrel tambrel(port, platform);
    tambrel::PanelWindow window(tambrel.panel);
    tambrel.Form_Load();
    window.show();
    tambrel::MonitorWindow monitor(tap, &tambrel::MessageMeaning, Clock::now());

    std::printf("\"Randomize\" click to the last message at the port, %d presses each:\n", presses);
    Print("monitor closed", MeasurePresses(tambrel, system, monitor, presses));
    monitor.open(window);
    RunEventLoopFor(200);
    Print("monitor open (list full, refreshing)", MeasurePresses(tambrel, system, monitor, presses));
    monitor.setPaused(true);
    Print("monitor open, paused", MeasurePresses(tambrel, system, monitor, presses));
    monitor.close();

    StampingSystem plain;
    tambrel::OutputPort untapped(plain);
    std::printf("one send through the output: %.1f ns without the tap, %.1f ns with it\n",
                NanosecondsPerSend(untapped, 2000000), NanosecondsPerSend(port, 2000000));
    return 0;
}
