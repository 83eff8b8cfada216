#pragma once

#include "panel/Platform.h"

namespace tambrel {

// The platform of the running application: Qt's event loop and cursor, the executable's folder,
// and a sleep that blocks the user-interface thread.
class QtPlatform final : public Platform {
public:
    void LetPendingEventsRun() override;
    void SetBusyPointer(bool busy) override;
    void EndApplication() override;
    std::string ApplicationFolder() const override;
    void Sleep(int milliseconds) override;

private:
    bool busy_ = false;
};

} // namespace tambrel
