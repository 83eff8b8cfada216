#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi/InputQueue.h"
#include "midi/MidiController.h"
#include "panel/Panel.h"

namespace tambrel {

// What becomes of a channel message of the MIDI input, by its kind.
enum class InputRoute {
    Thru,              // to the synthesizer at once, on the panel's channel, otherwise unchanged
    ThruUnlessLearned, // a controller learned for a control moves it; any other passes through
    Recall,            // a Program Change 0 to 20 recalls that memory; others are ignored
};

struct InputRouteRow {
    std::uint8_t kind; // the status byte without its channel
    std::string_view message;
    InputRoute route;
    bool fillsLearnStep = false; // with "Learn" selected, fills a step as a click on its key does
};

// The routing table: one row per kind of channel message; system messages have none (timing
// messages go to the clock's listener, the rest nowhere).
inline constexpr std::array<InputRouteRow, 7> kInputRoutes{{
    {0x80, "Note Off", InputRoute::Thru},
    {0x90, "Note On", InputRoute::Thru, true},
    {0xA0, "Polyphonic Pressure", InputRoute::Thru},
    {0xB0, "Control Change", InputRoute::ThruUnlessLearned},
    {0xC0, "Program Change", InputRoute::Recall},
    {0xD0, "Channel Pressure", InputRoute::Thru},
    {0xE0, "Pitch Bend", InputRoute::ThruUnlessLearned},
}};
const InputRouteRow* InputRouteOf(std::uint8_t status);

// A controller learned for a control, as the settings keep it.
struct Binding {
    std::string control;
    MidiController controller;
    friend bool operator==(const Binding&, const Binding&) = default;
};

// What a bound controller's value does: the value the control takes.
struct ControlMove {
    std::string control;
    int value = 0;
    friend bool operator==(const ControlMove&, const ControlMove&) = default;
};

// The input's routing beside the controller map: which controller is learned for which control
// (the bindings as data), how a controller's value becomes a control's value, and pickup.
//  - A value 0 to 127 (or 0 to 16383 of a 14-bit pair or the Pitch Bend) covers the control's
//    range, both ends reached, in the direction of the number the synthesizer gets (an envelope
//    slider, which sends 127 minus its value, moves the other way). Check boxes and option
//    buttons switch at the middle (64).
//  - Pickup: a bound control ignores its controller after anything else moved it (a Recall, undo,
//    "Randomize", a mutation, the mouse, the "Global" linking), until the controller passes the
//    control's value or comes within 2 steps of 127 of it; then it follows. "Controllers jump"
//    turns this off.
class InputRouting {
public:
    static constexpr int kPickupSteps = 2; // of 127
    static constexpr int kLastProgram = 20;

    explicit InputRouting(const Panel& panel) : panel_(panel) {}

    // The controls a controller can be learned for: the sound controls and the sequencer's modes.
    static bool Learnable(std::string_view control);

    // Binds `controller` to `control`, each to one only: a controller bound elsewhere moves, and the
    // control's former controller is let go. The control then waits for its controller to pick up.
    // False for a control that cannot be learned.
    bool bind(const std::string& control, MidiController controller);
    void forget(std::string_view control);
    std::optional<MidiController> controllerOf(std::string_view control) const;
    std::vector<Binding> bindings() const;
    // The bindings kept from the last run; those of controls or controllers that cannot be are
    // left out.
    void setBindings(const std::vector<Binding>& bindings);

    // The next Control Change (or Pitch Bend) will be bound to `control`.
    void learn(const std::string& control) { learning_ = control; }
    void endLearn() { learning_.reset(); }
    const std::optional<std::string>& learning() const { return learning_; }
    // A controller's value that came in while a control learns: the controller is bound to it,
    // which ends the wait, and picks up from that value on. False for a controller that cannot be
    // learned (the channel mode messages, 120 to 127).
    bool learned(const ControllerValue& value);

    bool controllersJump() const { return jump_; }
    void setControllersJump(bool jump) { jump_ = jump; }
    bool programChangeRecalls() const { return programChange_; }
    void setProgramChangeRecalls(bool recalls) { programChange_ = recalls; }

    // What the input's own thread passes straight through and what it holds back for this table.
    ThruFilter filter() const;
    // Whether a controller is one of those held back: bound, or the fine half of a bound pair.
    bool holdsBack(const MidiController& controller) const;

    // A value of a controller: the move it makes, if it is bound and its control follows it now.
    std::optional<ControlMove> moveFor(const ControllerValue& value);
    // After a move: the control's value as it now stands, so that any later change by other means
    // makes the control wait for its controller again.
    void moved(std::string_view control);
    // While a control waits for its controller to pick up: where, in steps of 0 to 127 of the
    // number the synthesizer gets. Empty while it follows (or it is not bound, or controllers jump).
    std::optional<int> picksUpAt(std::string_view control) const;
    // What the control's tip tells of the input: "CC 74", "CC 74 picks up at 98", or that it
    // waits to learn a controller. Empty for a control with nothing of the input.
    std::optional<std::string> tipOf(std::string_view control) const;

    // The memory a Program Change recalls; empty for others, or while Program Change is off.
    std::optional<int> recallFor(const InputMessage& message) const;

private:
    struct Bound {
        std::string control;
        MidiController controller;
        std::optional<int> lastSet;  // the control's value after the controller last moved it
        std::optional<int> lastKnob; // the controller's last value, in 14 bits
        bool waiting = true;
    };
    Bound* boundTo(const MidiController& controller);
    const Bound* boundFor(std::string_view control) const;
    // Whether anything other than its controller moved the control since it last followed.
    bool waits(const Bound& bound) const;

    const Panel& panel_;
    std::vector<Bound> bound_;
    std::optional<std::string> learning_;
    bool jump_ = false;
    bool programChange_ = true;
};

// The value of a Control Change or Pitch Bend message as one controller's value.
std::optional<ControllerValue> ControllerValueOf(const InputMessage& message);

// Moves a control as the user's own moves do: a slider as the keys move it (its message goes
// out, the Click-only ones' too), a check box as a click sets it, an option button as a click.
void ApplyMove(Panel& panel, const ControlMove& move);

} // namespace tambrel
