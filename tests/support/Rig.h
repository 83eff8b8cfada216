#pragma once

#include <ostream>
#include <vector>

#include "app/Tambrel.h"
#include "core/bank_fixture.h"
#include "midi/MidiPort.h"
#include "sound/WholePatch.h"
#include "support/FakePlatform.h"

namespace tambrel {

inline std::ostream& operator<<(std::ostream& os, const ShortMessage& m) {
    return os << "(" << m.status << ", " << m.byte1 << ", " << m.byte2 << ")";
}

namespace testing {

using Messages = std::vector<ShortMessage>;

// What the whole-patch transmission sends for the panel as it stands, through a port of its own.
inline Messages WholePatchOf(const Panel& panel) {
    RecordingPort port;
    Midi midi(port);
    midi.MidiOpen(1);
    SendAllParameters(panel, midi);
    return port.messages();
}

// The whole panel with a recording port and a fake platform, in one line. Its application folder,
// where the bank file lives, is a fresh temporary folder. The port is open, as the panel's start
// leaves it; a test of the start itself takes it unopened, so that, as on a real port, whatever
// the start sends before its open is lost.
struct Rig {
    enum class Port { Open, Unopened };
    explicit Rig(Port state = Port::Open) {
        platform.folder = folder.path();
        if (state == Port::Open) tambrel.midi.MidiOpen(Tambrel::kOutputDevice);
    }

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
