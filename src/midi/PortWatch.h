#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "midi/PortSystem.h"

namespace tambrel {

// Watches the MIDI systems' port lists on a thread of its own and reports only when they change,
// so that the user-interface thread sleeps while nothing happens; while `everyTick` says so (the
// output waits for a port that is listed but refused it), it reports every listing, so that the
// port is tried again. The MIDI objects that list the ports are made on that thread and used
// there only: never the ones that send, but for JACK's client, which it only lists through.
class PortWatch {
public:
    using Lister = std::function<PortLists()>;
    // `makeLister` runs on the watch thread. `changed` is called on the watch thread with the new
    // lists; the receiver hands them over to its own thread. `everyTick` is asked on the watch
    // thread too.
    PortWatch(std::function<Lister()> makeLister, std::chrono::milliseconds interval,
              std::function<void(const PortLists&)> changed, std::function<bool()> everyTick = {});
    // Stops the thread and waits for it.
    ~PortWatch();
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // Starts watching; changes are reported against `known`, the lists the caller has.
    void start(PortLists known);
    // Lists again at once instead of at the end of the interval.
    void rescan();

private:
    void run(std::stop_token stop, PortLists known);

    std::function<Lister()> makeLister_;
    std::chrono::milliseconds interval_;
    std::function<void(const PortLists&)> changed_;
    std::function<bool()> everyTick_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool rescan_ = false;
    std::jthread thread_;
};

} // namespace tambrel
