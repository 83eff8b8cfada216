/*
 * Writes messages either on the thread that calls send() or on one started when a message has to
 * wait. Both share the waiting line and write under mutex_, so writes never overlap. finish()
 * drains the line and ends the thread; a later send() can start it again.
 */
#include "midi/TimedSender.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "midi/NoteSettling.h"
#include "platform/PreciseWait.h"

namespace tambrel {

namespace {

// Below a JACK server's threads, above everything of normal priority.
constexpr int kRealtimePriority = 40;

bool TakeRealtimePriority() {
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

} // namespace

TimedSender::TimedSender(Write write) : write_(std::move(write)) {}

TimedSender::~TimedSender() { finish(); }

void TimedSender::send(std::uint32_t message, MidiClock::time_point due) {
    const auto now = MidiClock::now();
    std::lock_guard lock(mutex_);
    if (due <= now) {
        writeDue(now);
        settleFor(message);
        write_(message);
        return;
    }
    // The line keeps the order handed over, not that of due times: behind one due in 10 ms,
    // another due in 5 ms goes out at 10 ms.
    waiting_.push_back({message, std::min(due, now + kLongestHold)});
    if (!thread_.joinable()) {
        finishing_ = false;
        thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void TimedSender::run() {
    const bool realtime = TakeRealtimePriority();
    std::unique_lock lock(mutex_);
    realtime_ = realtime;
    for (;;) {
        wake_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
        if (waiting_.empty()) return;
        // Nothing handed over later can be due before the first in line: it waits for that one.
        const auto due = waiting_.front().due;
        // Unlocked during the sleep so that send() can still write at once. It may shorten the
        // line meanwhile, so writeDue() looks at the front afresh.
        lock.unlock();
        WaitUntilPrecisely(due);
        lock.lock();
        writeDue(MidiClock::now());
    }
}

void TimedSender::writeDue(MidiClock::time_point now) {
    while (!waiting_.empty() && waiting_.front().due <= now) {
        write_(waiting_.front().message);
        waiting_.pop_front();
    }
}

void TimedSender::settleFor(std::uint32_t message) {
    SettleLine(
        waiting_, message, [](const Waiting& w) { return w.message; }, [this](const Waiting& w) { write_(w.message); });
}

void TimedSender::finish() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        finishing_ = true;
    }
    wake_.notify_one();
    // Joined without the lock, which run() needs to write what still waits.
    thread_.join();
    thread_ = std::thread();
}

bool TimedSender::realtime() const {
    std::lock_guard lock(mutex_);
    return realtime_;
}

} // namespace tambrel
