#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace tambrel::testing {

// A platform that records what the handlers asked of it. Actions queued with `whenEventsRun`
// play the part of window events that arrive at the next "let pending events run". Its clock
// stands still until the test advances it (`now`, `advance`) or a sleep passes time on it.
struct ApplicationEnded {};

// Runs a user action; true when it ended the application.
template <typename Action> bool EndsTheApplication(Action&& action) {
    try {
        action();
    } catch (const ApplicationEnded&) {
        return true;
    }
    return false;
}

class FakePlatform final : public Platform {
public:
    using Clock = std::chrono::steady_clock;

    void LetPendingEventsRun() override {
        ++eventRuns;
        log.push_back("events");
        auto pending = std::move(queued);
        queued.clear();
        for (auto& action : pending)
            action();
    }
    void SetBusyPointer(bool busy) override { log.push_back(busy ? "busy" : "default pointer"); }
    // The application ends at once: nothing after it runs, so the fake leaves the handler by an
    // exception that the test catches where the event loop would be (see EndsTheApplication).
    void EndApplication() override {
        ended = true;
        log.push_back("end");
        throw ApplicationEnded{};
    }
    std::string ApplicationFolder() const override { return folder; }
    std::string StarterBankFolder() const override { return starterFolder; }
    void Sleep(int milliseconds) override { SleepUntil(now + std::chrono::milliseconds(milliseconds)); }
    Clock::time_point Now() const override { return now; }
    // Records how long the thread was held, in whole milliseconds (0 for a deadline already
    // past), and moves the clock on to the deadline.
    void SleepUntil(Clock::time_point deadline) override {
        recordHold(deadline);
        now = std::max(now, deadline);
    }
    void advance(Clock::duration by) { now += by; }

    void ReportProblem(const std::string& message) override {
        problems.push_back(message);
        log.push_back("problem");
    }
    void ReportProblemBeforeEnd(const std::string& message) override {
        problems.push_back(message);
        log.push_back("problem before end");
    }

    void whenEventsRun(std::function<void()> action) { queued.push_back(std::move(action)); }

    std::string folder = ".";
    std::string starterFolder;
    Clock::time_point now{};
    std::deque<std::function<void()>> queued;
    std::vector<std::string> log;
    std::vector<int> sleeps;
    std::vector<std::string> problems;
    int eventRuns = 0;
    bool ended = false;

private:
    void recordHold(Clock::time_point deadline) {
        const auto held = std::chrono::floor<std::chrono::milliseconds>(std::max(deadline - now, Clock::duration{}));
        sleeps.push_back(static_cast<int>(held.count()));
        log.push_back("sleep " + std::to_string(held.count()));
    }
};

} // namespace tambrel::testing
