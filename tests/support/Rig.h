#pragma once

#include <ostream>
#include <vector>

#include "app/Tambrel.h"
#include "core/bank_fixture.h"
#include "midi/MidiPort.h"
#include "support/FakePlatform.h"

namespace tambrel {

inline std::ostream& operator<<(std::ostream& os, const ShortMessage& m) {
    return os << "(" << m.status << ", " << m.byte1 << ", " << m.byte2 << ")";
}

namespace testing {

using Messages = std::vector<ShortMessage>;

// The whole panel with a recording port and a fake platform, in one line. Its application folder,
// where the bank file lives, is a fresh temporary folder.
struct Rig {
    Rig() { platform.folder = folder.path(); }

    TempFolder folder;
    RecordingPort port;
    FakePlatform platform;
    Tambrel tambrel{port, platform};
    Panel& panel = tambrel.panel;

    Messages sent() const { return port.messages(); }
    // What went out since the last call.
    Messages take() {
        auto m = port.messages();
        port.clear();
        return m;
    }
};

} // namespace testing
} // namespace tambrel
