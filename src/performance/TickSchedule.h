#pragma once

#include <chrono>
#include <functional>

#include "panel/Controls.h"

namespace tambrel {

// When the ticks of the panel's timer fall due, without a toolkit: every `interval` from the
// start, and never into a tick handler that is still running, also not from the points where it
// lets pending events run. The ticks that fall due while the handler runs are one tick, due the
// moment it returns; the ticks after it follow at the full interval from it. So a sequencer step
// that holds the thread for 150 ms and then waits R - 1 ticks lasts 150 + (R - 1) x interval.
// A clock of the toolkit wakes it at nextDue(); tests wake it with a clock of their own.
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    TickSchedule(Timer& timer, Now now);
    TickSchedule(const TickSchedule&) = delete;
    TickSchedule& operator=(const TickSchedule&) = delete;

    // The first tick falls due one interval from now.
    void start();
    // Delivers one tick when one or more have fallen due; nothing while a tick is running or
    // before the next is due.
    void wake();

    Clock::time_point nextDue() const { return next_; }
    bool ticking() const { return ticking_; }

private:
    Timer& timer_;
    Now now_;
    Clock::duration interval_;
    Clock::time_point next_{};
    bool ticking_ = false;
};

} // namespace tambrel
