#include "window/PanelClock.h"

#include <algorithm>
#include <chrono>

#include "platform/Platform.h"

namespace tambrel {

namespace {
using std::chrono::milliseconds;
}

PanelClock::PanelClock(Timer& timer, QObject* parent)
    : QObject(parent), schedule_(
                           timer, [] { return TickSchedule::Clock::now(); }, [this] { arm(); }, kHandOverLead) {
    clock_.setSingleShot(true);
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&clock_, &QTimer::timeout, this, &PanelClock::onTimeout);
}

void PanelClock::start() {
    schedule_.start();
    arm();
}

void PanelClock::onTimeout() {
    schedule_.wake();
    arm();
}

void PanelClock::arm() {
    // While a tick runs, its end arms the clock; outside Run nothing wakes the thread.
    if (schedule_.ticking()) return;
    if (!schedule_.running()) {
        clock_.stop();
        return;
    }
    // One wake a tick: the timer counts in whole milliseconds and fires up to one late, so it is
    // armed for the first whole millisecond at or after the wake, which the lead before the due
    // moment takes in. A tick's handler goes by its due moment, not by when it runs.
    const auto left = std::chrono::ceil<milliseconds>(schedule_.nextWake() - TickSchedule::Clock::now());
    clock_.start(std::max(left, milliseconds(0)));
}

} // namespace tambrel
