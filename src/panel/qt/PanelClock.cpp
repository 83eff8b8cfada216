#include "panel/qt/PanelClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tambrel {

namespace {
using std::chrono::milliseconds;
}

PanelClock::PanelClock(Timer& timer, QObject* parent)
    : QObject(parent), schedule_(timer, [] { return TickSchedule::Clock::now(); }) {
    clock_.setSingleShot(true);
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&clock_, &QTimer::timeout, this, &PanelClock::onTimeout);
}

void PanelClock::start() {
    schedule_.start();
    arm();
}

void PanelClock::onTimeout() {
    // The timer counts in whole milliseconds and is armed for the last whole one before the tick
    // falls due; the fraction left is waited here, so ticks come on time rather than up to a
    // millisecond late.
    const auto early = schedule_.nextDue() - TickSchedule::Clock::now();
    if (early > TickSchedule::Clock::duration::zero() && early < milliseconds(1)) std::this_thread::sleep_for(early);
    schedule_.wake();
    arm();
}

void PanelClock::arm() {
    const auto left = std::chrono::floor<milliseconds>(schedule_.nextDue() - TickSchedule::Clock::now());
    clock_.start(std::max(left, milliseconds(0)));
}

} // namespace tambrel
