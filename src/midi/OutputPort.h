#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "midi/MidiPort.h"
#include "midi/MonitorTap.h"
#include "midi/OwedNoteOffs.h"
#include "midi/PortSystem.h"

namespace tambrel {

// The output the user chose: a port by the name the user sees, or a device number. Neither: the
// panel opens the device that MidiOpen names.
struct OutputChoice {
    std::string name;
    std::optional<int> device;

    bool empty() const { return name.empty() && !device; }
    // Digits give a device number, any other text a port name.
    static OutputChoice FromText(std::string_view text);
};

enum class OutputStatus {
    Open,     // sending to `port`
    NoOutput, // the device to open does not exist
    Waiting,  // the port named `port` is absent; it is opened when it appears
};

struct OutputState {
    OutputStatus status = OutputStatus::NoOutput;
    std::string port; // the open port's seen name, or the name waited for
    friend bool operator==(const OutputState&, const OutputState&) = default;
};

// The panel's output port over the MIDI systems: opens the chosen port (or device n when nothing
// is chosen), notices when that port disappears from the systems' lists and opens it again when a
// port of that name comes back; the port that device n named is followed by its name in the same
// way. A MIDI system that appears while nothing is open (a JACK server started after the panel)
// gets its chance: the chosen port by its name, or device n. A port that is listed but refuses
// the connection (its client not active yet, a server at its limits) is awaited by its name and
// tried again at the watch's ticks, less often the longer it refuses. The panel never moves to
// another port unasked. Every message that goes out is recorded in the monitor's tap, and the
// Note Offs that could not reach the port are kept for the next open.
class OutputPort final : public MidiPort {
public:
    explicit OutputPort(PortSystem& system, MonitorTap* tap = nullptr);

    // Set before MidiOpen.
    void choose(OutputChoice choice) { choice_ = std::move(choice); }
    // Ports never to be listed or opened: the panel's own input, which its output fed back into
    // would loop. Set before MidiOpen.
    void ignorePorts(std::function<bool(std::string_view listedName)> own) { own_ = std::move(own); }

    // Starts connecting to the MIDI systems and opening device `deviceId` (or the chosen port) on
    // a thread of its own, so that the connection, most of the panel's start, happens while the
    // window is being built. The open(deviceId) that follows takes up its result; nothing is sent
    // before that, so no message goes out earlier or in another order. Set the choice first.
    void openAhead(int deviceId);
    bool open(int deviceId) override;
    void send(std::uint32_t message) override;
    // The monitor and the owed Note Offs take a timed message when it is handed to the system.
    void sendAt(std::uint32_t message, MidiClock::time_point due) override;
    void sendOnGrid(std::uint32_t message, MidiClock::time_point due, const GridPoint& grid) override;
    // The input's thru (or a step played at its clock) reached the port: recorded as delivered.
    void passed(std::uint32_t message, MidiClock::time_point due) override { handedOver(message, true, due); }
    // After a close the output stays closed: no reconnection follows "Ende".
    void close() override;

    // The systems' lists as the watch found them: changed, or the same at a tick while retrying().
    // True when this opened the awaited port again (or device n of a system that appeared): the
    // synthesizer then needs the owed Note Offs and the whole patch.
    bool portsChanged(PortLists lists) { return update(std::move(lists), false); }
    // Lists the ports now, as the user asks for it: an awaited port that is listed is tried at once.
    bool rescan() { return update(system_.listPorts(), true); }
    // The user's choice of another port while running: it becomes the awaited name. True when
    // it opened.
    bool switchTo(const PortRef& port);

    // Until open() has taken up the connection made ahead, these read as before any open: the
    // thread of openAhead is writing them.
    const OutputState& state() const { return opening() ? kBeforeOpen : state_; }
    // True while the awaited port is listed but refused to open: the watch then reports at every
    // tick. Asked on the watch's thread.
    bool retrying() const { return retrying_.load(std::memory_order_relaxed); }
    // The lists as last seen.
    const PortLists& ports() const { return opening() ? kNoLists : lists_; }
    const std::optional<PortRef>& current() const { return opening() ? kNoPort : current_; }
    // The Note Offs owed to the synthesizer, for the first messages after an open.
    std::vector<std::uint32_t> owedNoteOffs() const { return owed_.messages(); }
    // Called after every change of the state or the lists.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    static inline const OutputState kBeforeOpen{};
    static inline const PortLists kNoLists{};
    static inline const std::optional<PortRef> kNoPort{};
    // The thread of openAhead runs, or has run and its result is not taken up yet. Only the
    // thread that calls open() touches the future itself.
    bool opening() const { return ahead_.valid(); }
    // What open does apart from telling the observer: touches only the MIDI systems and this
    // object's own state, so it may run on the thread of openAhead.
    bool connect(int deviceId);
    // Device n: port n of the first system that has that many.
    bool openDevice(int device);
    bool openRef(const PortRef& port);
    // Opens the port awaited by its name; one that refuses is tried again after a gap.
    bool openAwaited(const PortRef& port);
    bool update(PortLists lists, bool now);
    void await(std::string name);
    // `due`: when a timed message is due on the wire (the clock's zero: at once).
    void handedOver(std::uint32_t message, bool delivered, MidiClock::time_point due = {});
    void changed();

    PortSystem& system_;
    MonitorTap* tap_;
    OutputChoice choice_;
    std::function<bool(std::string_view)> own_;
    PortLists lists_;
    std::optional<PortRef> current_;
    OutputState state_;
    int device_ = -1; // the device number to open when no port name is chosen
    // A MIDI system appeared while no device was open: the device opens as soon as it exists
    // (a JACK server starts before the clients whose ports it lists).
    bool deviceAwaited_ = false;
    // Ticks until a refusing port is tried again, and the gap after its next refusal: doubled at
    // every refusal, up to kMaxRetryGap.
    int retryIn_ = 0;
    int retryGap_ = 1;
    std::atomic<bool> retrying_{false};
    OwedNoteOffs owed_;
    bool started_ = false;
    bool closed_ = false;
    std::function<void()> observer_;
    std::future<bool> ahead_;
    int aheadDevice_ = -1;
};

} // namespace tambrel
