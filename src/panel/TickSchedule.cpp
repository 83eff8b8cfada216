#include "panel/TickSchedule.h"

#include <algorithm>
#include <utility>

namespace tambrel {

namespace {

struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
};

} // namespace

TickSchedule::TickSchedule(Timer& timer, Now now, Handler changed, Clock::duration lead)
    : timer_(timer), now_(std::move(now)), changed_(std::move(changed)),
      interval_(std::chrono::milliseconds(timer.interval())), lead_(lead),
      watch_(timer.observe([this] { enabledChanged(); })) {
    timer_.CountDueTicks = [this] {
        if (!ticking_ && running()) countQuietTicks(now_() + lead_);
    };
}

TickSchedule::~TickSchedule() { timer_.CountDueTicks = {}; }

void TickSchedule::start() {
    started_ = true;
    next_ = now_() + interval_;
}

void TickSchedule::enabledChanged() {
    if (!started_) return;
    // A timer enabled again starts a fresh interval, as a window timer does. While a tick runs
    // its own end sets the next due time.
    // Nor does it fall inside the hold of the step played last, whose ticks count as one.
    if (timer_.enabled() && !ticking_) next_ = std::max(now_() + interval_, holdEnd_);
    if (changed_) changed_();
}

void TickSchedule::wake() {
    if (ticking_ || !running()) return; // a tick that falls due meanwhile comes when the running one returns
    if (now_() < nextWake()) return;
    countQuietTicks(Clock::time_point::max());
    const auto due = next_;

    timer_.takeHoldEnd();
    {
        const Running running(ticking_);
        timer_.tick(due);
    }

    auto following = due + interval_;
    if (const auto holdEnd = timer_.takeHoldEnd()) {
        holdEnd_ = *holdEnd;
        following = std::max(following, holdEnd_);
    }
    next_ = following;
}

void TickSchedule::countQuietTicks(Clock::time_point by) {
    const Running running(ticking_);
    while (timer_.quietTicks() > 0 && next_ <= by) {
        timer_.setQuietTicks(timer_.quietTicks() - 1);
        timer_.tick(next_);
        next_ += interval_;
    }
}

} // namespace tambrel
