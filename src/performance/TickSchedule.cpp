#include "performance/TickSchedule.h"

namespace tambrel {

TickSchedule::TickSchedule(Timer& timer, Now now)
    : timer_(timer), now_(std::move(now)), interval_(std::chrono::milliseconds(timer.interval())) {}

void TickSchedule::start() { next_ = now_() + interval_; }

void TickSchedule::wake() {
    if (ticking_) return; // the tick that falls due meanwhile comes when the running one returns
    const auto now = now_();
    if (now < next_) return;
    // Ticks missed by more than one interval (the event loop was held up) count as this one
    // tick, and the ticks after it follow from now; otherwise the schedule keeps its phase.
    const auto due = now - next_ >= interval_ ? now : next_;

    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    };
    {
        const Running running(ticking_);
        timer_.tick();
    }

    next_ = due + interval_;
    const auto end = now_();
    if (next_ <= end) next_ = end; // fell due while the handler ran: one tick, at once
}

} // namespace tambrel
