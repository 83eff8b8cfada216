#include "performance/TickSchedule.h"

#include <algorithm>
#include <utility>

namespace tambrel {

TickSchedule::TickSchedule(Timer& timer, Now now, Handler changed)
    : timer_(timer), now_(std::move(now)), changed_(std::move(changed)),
      interval_(std::chrono::milliseconds(timer.interval())), watch_(timer.observe([this] { enabledChanged(); })) {}

void TickSchedule::start() {
    started_ = true;
    owed_ = false;
    next_ = now_() + interval_;
}

void TickSchedule::enabledChanged() {
    if (!started_) return;
    // A timer enabled again starts a fresh interval, as a window timer does. While a tick runs
    // its own end sets the next due time.
    if (timer_.enabled() && !ticking_) {
        owed_ = false;
        next_ = now_() + interval_;
    }
    if (changed_) changed_();
}

void TickSchedule::wake() {
    if (ticking_ || !running()) return; // a tick that falls due meanwhile comes when the running one returns
    Clock::time_point due;
    if (owed_) {
        due = owedDue_;
        owed_ = false;
    } else {
        const auto now = now_();
        if (now < next_) return;
        // Ticks missed by more than one interval (the event loop was held up) count as this one
        // tick, and the ticks after it follow from now; otherwise the schedule keeps its phase.
        due = now - next_ >= interval_ ? now : next_;
    }

    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    };
    timer_.takeHoldEnd();
    {
        const Running running(ticking_);
        timer_.tick();
    }

    auto following = due + interval_;
    if (const auto holdEnd = timer_.takeHoldEnd()) following = std::max(following, *holdEnd);
    const auto end = now_();
    if (following <= end) {
        // The ticks that fell due while the handler ran are one tick, owed at once. It counts as
        // due at the last of them, and the ticks after it keep that phase.
        owed_ = true;
        owedDue_ = following + (end - following) / interval_ * interval_;
        following = owedDue_ + interval_;
    }
    next_ = following;
}

} // namespace tambrel
