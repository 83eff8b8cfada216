#pragma once

#include "platform/Platform.h"

namespace tambrel {

// The platform of the running application: Qt's event loop and cursor, the bank's folder, the
// steady clock, sleeps that block the user-interface thread, and a message window that does not
// block it.
class QtPlatform final : public Platform {
public:
    void LetPendingEventsRun() override;
    void SetBusyPointer(bool busy) override;
    void EndApplication() override;
    std::string ApplicationFolder() const override;
    std::string StarterBankFolder() const override;
    void Sleep(int milliseconds) override;
    std::chrono::steady_clock::time_point Now() const override;
    void SleepUntil(std::chrono::steady_clock::time_point deadline) override;
    void ReportProblem(const std::string& message) override;
    void ReportProblemBeforeEnd(const std::string& message) override;

private:
    bool busy_ = false;
};

} // namespace tambrel
