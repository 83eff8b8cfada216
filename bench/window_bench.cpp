// What a user waits for in the real window: the time from a mouse press reaching the window to
// the last message handed to the port, per action, beside the panel's own handlers alone (the
// same action on the model with a platform that does nothing). Prints figures and ratios;
// asserts nothing. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//
// Usage: tambrel_window_bench [REPEATS]
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "QuietPlatform.h"
#include "app/QtPlatform.h"
#include "app/Tambrel.h"
#include "sound/ControllerMap.h"
#include "window/MemoryButtons.h"
#include "window/PanelWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the messages and keeps the moment the last one was handed over.
class TimingPort final : public tambrel::MidiPort {
public:
    bool open(int) override { return true; }
    void send(std::uint32_t) override {
        ++count;
        last = Clock::now();
    }
    void close() override {}
    long count = 0;
    Clock::time_point last;
};

using tambrel::bench::QuietPlatform;

struct Figure {
    double medianUs = 0;
    double p99Us = 0;
    double messages = 0;
};

Figure Time(int repeats, TimingPort& port, const std::function<void(int)>& action) {
    std::vector<double> us;
    long messages = 0;
    for (int i = 0; i < repeats; ++i) {
        const long before = port.count;
        const auto start = Clock::now();
        action(i);
        if (port.count == before) continue;
        messages += port.count - before;
        us.push_back(std::chrono::duration<double, std::micro>(port.last - start).count());
    }
    if (us.empty()) return {};
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100],
            static_cast<double>(messages) / static_cast<double>(us.size())};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 300;
    QApplication app(argc, argv);
    tambrel::ApplyPanelLook();

    TimingPort windowPort;
    tambrel::QtPlatform platform;
    tambrel::Tambrel inWindow(windowPort, platform);
    tambrel::PanelWindow window(
        inWindow.panel, [&](std::string_view control) { return tambrel::SentValueOf(inWindow.panel, control); });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");

    TimingPort modelPort;
    QuietPlatform quiet;
    tambrel::Tambrel alone(modelPort, quiet);

    // A press on a slider's track pages its thumb; alternate ends so every press moves it.
    auto pageClick = [&](const char* name, int i) {
        QWidget* w = window.widget(name);
        const bool vertical = w->height() > w->width();
        const QPoint at = vertical ? QPoint(w->width() / 2, i % 2 ? 2 : w->height() - 3)
                                   : QPoint(i % 2 ? 2 : w->width() - 3, w->height() / 2);
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
    };
    auto click = [&](const char* name) { QTest::mouseClick(window.widget(name), Qt::LeftButton); };
    auto& model = alone.panel;

    struct Row {
        const char* what;
        int repeats;
        std::function<void(int)> inWindow;
        std::function<void(int)> alone;
    };
    // A Recall button is drawn by the memory buttons' widget: a click at its place there.
    auto recallClick = [&](int memory) {
        tambrel::MemoryButtons* buttons = window.memoryButtons();
        QTest::mouseClick(buttons, Qt::LeftButton, {},
                          buttons->buttonRect(buttons->slotOf("kMemLoad", memory)).center());
    };
    const Row rows[] = {
        {"slider page (sResonance)", repeats, [&](int i) { pageClick("sResonance", i); },
         [&](int i) { model.slider("sResonance").userMove(i % 2 ? 0 : 3, tambrel::SliderInput::Mouse); }},
        {"global slider page (sA)", repeats, [&](int i) { pageClick("sA", i); },
         [&](int i) { model.slider("sA").userMove(i % 2 ? 0 : 8, tambrel::SliderInput::Mouse); }},
        {"Randomize", repeats / 3, [&](int) { click("Command1"); }, [&](int) { model.button("Command1").userClick(); }},
        {"Recall 0", repeats / 3, [&](int) { recallClick(0); },
         [&](int) { model.buttonArray("kMemLoad").userClick(0); }},
    };
    std::printf("%-26s %12s %12s %12s %10s %9s\n", "action", "window p50", "window p99", "alone p50", "ratio",
                "messages");
    for (const auto& row : rows) {
        const Figure w = Time(row.repeats, windowPort, row.inWindow);
        const Figure a = Time(row.repeats, modelPort, row.alone);
        std::printf("%-26s %9.1f us %9.1f us %9.1f us %10.1f %9.1f\n", row.what, w.medianUs, w.p99Us, a.medianUs,
                    a.medianUs > 0 ? w.medianUs / a.medianUs : 0.0, w.messages);
    }
    return 0;
}
