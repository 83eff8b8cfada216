#pragma once

#include <chrono>
#include <functional>

#include "panel/Controls.h"

namespace tambrel {

// When the ticks of the panel's timer fall due, without a toolkit: while the timer is enabled,
// every `interval` from the moment it was enabled (or the schedule started), and never into a
// tick handler that is still running, also not from the points where it lets pending events run.
// The ticks that fall due while the handler runs are one tick, due the moment it returns, and the
// ticks after it keep their phase. A handler that held the thread on purpose (a sequencer step's
// 150 ms hold) gives that phase: its hold's planned end is when the ticks it swallowed count as
// due, so a step that then waits R - 1 ticks lasts 150 + (R - 1) x interval, however long the
// handler's pending events take. A clock of the toolkit wakes it at nextDue() while running();
// tests wake it with a clock of their own.
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `changed` runs whenever running() or nextDue() changed other than by a wake, so that the
    // clock can arm or stop itself.
    TickSchedule(Timer& timer, Now now, Handler changed = {});
    TickSchedule(const TickSchedule&) = delete;
    TickSchedule& operator=(const TickSchedule&) = delete;

    // Starts following the timer; while it is enabled the first tick falls due one interval
    // from now.
    void start();
    // Delivers one tick when one or more have fallen due; nothing while a tick is running,
    // before the next is due or while the timer is not enabled.
    void wake();

    bool running() const { return started_ && timer_.enabled(); }
    // When the next tick falls due; a moment already past means at once.
    Clock::time_point nextDue() const { return owed_ ? owedDue_ : next_; }
    bool ticking() const { return ticking_; }

private:
    void enabledChanged();

    Timer& timer_;
    Now now_;
    Handler changed_;
    Clock::duration interval_;
    Clock::time_point next_{};    // the next tick after the one owed, if any
    Clock::time_point owedDue_{}; // when the tick owed at once counts as due
    bool owed_ = false;           // ticks fell due while the last one ran
    bool started_ = false;
    bool ticking_ = false;
    ViewConnection watch_;
};

} // namespace tambrel
