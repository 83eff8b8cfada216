#pragma once

#include <chrono>
#include <functional>

#include "panel/Controls.h"

namespace tambrel {

// When the ticks of the panel's timer fall due, without a toolkit: while the timer is enabled,
// every `interval` from the moment it was enabled (or the schedule started), on a grid that
// nothing the window does moves, and never into a tick handler that is still running, also not
// from the points where it lets pending events run. Each tick is given the moment it fell due.
// Ticks that fall due while the handler runs, or while the event loop is held up, come one by
// one as soon as it can take them, each with its own due moment, so a countdown of ticks stays
// on the grid. A handler that declares a hold (a sequencer step's 150 ms note, which waits in the
// port while the thread goes on) swallows the ticks of its hold: they count as one tick due at the
// hold's planned end, and the grid goes on from there, also when the timer is enabled again
// meanwhile, so a step that then waits R - 1 ticks lasts 150 + (R - 1) x interval, however long
// the handler's pending events take. Ticks that the handler declared quiet (Timer::setQuietTicks)
// are delivered together just before the tick that acts, or when the handler asks for those due.
// A clock of the toolkit wakes it at nextWake() while running(), `lead` before the next tick that
// acts is due, so that what the handler times reaches the port ahead of its moment; tests wake it with a
// clock of their own.
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `changed` runs whenever running() or nextDue() changed other than by a wake, so that the
    // clock can arm or stop itself.
    TickSchedule(Timer& timer, Now now, Handler changed = {}, Clock::duration lead = {});
    ~TickSchedule();
    TickSchedule(const TickSchedule&) = delete;
    TickSchedule& operator=(const TickSchedule&) = delete;

    // Starts following the timer; while it is enabled the first tick falls due one interval
    // from now.
    void start();
    // Delivers the next tick when its wake has come; nothing while a tick is running, before
    // then or while the timer is not enabled.
    void wake();

    bool running() const { return started_ && timer_.enabled(); }
    // When the next tick that acts falls due, after the quiet ones; a moment already past means
    // at once.
    Clock::time_point nextDue() const { return next_ + timer_.quietTicks() * interval_; }
    Clock::time_point nextWake() const { return nextDue() - lead_; }
    bool ticking() const { return ticking_; }

private:
    void enabledChanged();
    // Delivers the quiet ticks that fall due by `by`, each with its own due moment.
    void countQuietTicks(Clock::time_point by);

    Timer& timer_;
    Now now_;
    Handler changed_;
    Clock::duration interval_;
    Clock::duration lead_;
    Clock::time_point next_{};
    Clock::time_point holdEnd_{}; // the end of the last hold a tick declared
    bool started_ = false;
    bool ticking_ = false;
    ViewConnection watch_;
};

} // namespace tambrel
