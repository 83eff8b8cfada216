#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "midi/MidiPort.h"

namespace tambrel {

// Puts messages on the wire at the moments they are due: a timed message at its due time or as soon
// as the timed one handed over before it has gone, whichever is later; a message due at once (or
// already past due) when nothing waits is written at once, on the caller's thread, and when timed
// messages wait, right after those of them that are due by then, ahead of the ones still waiting
// (a knob moved while a step's Note Off waits reaches the synthesizer at once). A Note Off that
// waits never ends a note begun after it was planned: a message sent at once settles it first
// (see NoteOffSettler). The waiting ones
// go out from a thread of the sender's own that sleeps to each due time (the clock's absolute
// sleep, no spinning), at realtime priority where the system allows it and at normal priority
// where not.
class TimedSender {
public:
    // Writes one message to the wire; called with the sender's lock held, one message at a time.
    using Write = std::function<void(std::uint32_t message)>;
    // A message is never held longer than this after it is handed over.
    static constexpr std::chrono::seconds kLongestHold{1};

    explicit TimedSender(Write write);
    ~TimedSender();
    TimedSender(const TimedSender&) = delete;
    TimedSender& operator=(const TimedSender&) = delete;

    void send(std::uint32_t message, MidiClock::time_point due);
    // Lets every message that waits go out at its time, then stops the thread (until the next
    // message that has to wait).
    void finish();
    // Whether the thread runs at realtime priority (false before it first ran).
    bool realtime() const;

private:
    struct Waiting {
        std::uint32_t message;
        MidiClock::time_point due;
    };
    void run();
    // Writes the waiting messages due by `now`, in order; with the lock held.
    void writeDue(MidiClock::time_point now);
    // Settles the waiting Note Offs that `message`, about to go out at once, overtakes; with the
    // lock held.
    void settleFor(std::uint32_t message);

    Write write_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Waiting> waiting_;
    std::thread thread_;
    bool finishing_ = false;
    bool realtime_ = false;
};

} // namespace tambrel
