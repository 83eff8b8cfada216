#pragma once

#include <chrono>
#include <string>

#include "platform/Platform.h"

namespace tambrel::bench {

// A platform that does nothing: the handlers run alone, with no window, no pointer and no waits.
class QuietPlatform final : public Platform {
public:
    void LetPendingEventsRun() override {}
    void SetBusyPointer(bool) override {}
    void EndApplication() override {}
    std::string ApplicationFolder() const override { return "."; }
    void Sleep(int) override {}
    std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }
    void SleepUntil(std::chrono::steady_clock::time_point) override {}
    void ReportProblem(const std::string&) override {}
    void ReportProblemBeforeEnd(const std::string&) override {}
};

} // namespace tambrel::bench
