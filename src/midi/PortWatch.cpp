/*
 * Repeats one cycle on a single thread: wait, list the ports, compare them with the lists last
 * reported, report. The first listing comes only after the first wait, since the caller already
 * supplies the lists it knows.
 */
#include "midi/PortWatch.h"

namespace tambrel {

PortWatch::PortWatch(std::function<Lister()> makeLister, std::chrono::milliseconds interval,
                     std::function<void(const PortLists&)> changed, std::function<bool()> everyTick)
    : makeLister_(std::move(makeLister)), interval_(interval), changed_(std::move(changed)),
      everyTick_(std::move(everyTick)) {}

PortWatch::~PortWatch() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void PortWatch::start(PortLists known) {
    if (thread_.joinable()) return;
    thread_ =
        std::jthread([this, known = std::move(known)](std::stop_token stop) mutable { run(stop, std::move(known)); });
}

void PortWatch::rescan() {
    {
        std::lock_guard lock(mutex_);
        rescan_ = true;
    }
    wake_.notify_all();
}

void PortWatch::run(std::stop_token stop, PortLists known) {
    Lister list = makeLister_();
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            // Ends early on a stop request or a rescan; the flag, set under the same mutex, keeps
            // a rescan asked for during a listing from being lost.
            wake_.wait_for(lock, stop, interval_, [this] { return rescan_; });
            rescan_ = false;
        }
        if (stop.stop_requested()) break;
        PortLists now = list();
        // everyTick_ is asked only when the lists are equal.
        if (now == known && !(everyTick_ && everyTick_())) continue;
        known = std::move(now);
        changed_(known);
    }
}

} // namespace tambrel
