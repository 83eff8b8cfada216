/*
 * Links incoming MIDI controllers to panel controls: it keeps the learned bindings, tells the
 * input which messages to hold back, and turns a controller's value into a control's value. A
 * message goes through ControllerValueOf to moveFor, which decides whether the control follows;
 * the caller then hands the move to ApplyMove and reports it with moved(). That last call matters,
 * since pickup works by comparing the control's present value with the one recorded there. Values
 * of different widths are compared on a common 14-bit scale, in the direction of the number sent
 * rather than of the slider's own value.
 */
#include "sound/InputRouting.h"

#include <algorithm>
#include <cstdlib>

#include "panel/Layout.h"
#include "sound/ControllerMap.h"

namespace tambrel {

namespace {

// These have no row in the controller map, so Learnable has to know them by name.
constexpr std::array<std::string_view, 3> kSequencerModes{"oIdle", "oLearn", "oRun"};
constexpr std::uint8_t kProgramChange = 0xC0;

// Null is an ordinary answer here: a sequencer mode can be bound but sends no sound parameter.
const ControllerRow* RowOf(std::string_view control) {
    for (const auto& row : ControllerMap())
        if (row.control == control) return &row;
    return nullptr;
}

ControlKind KindOf(std::string_view control) { return LayoutOf(std::string(control)).kind; }

// A controller's value in 14 bits, whatever its width.
int Knob14(const ControllerValue& value) { return value.top > 0 ? value.value * kTop14 / value.top : 0; }

// A switch is on from the middle of the controller's travel up.
bool SwitchesOn(int knob14) { return knob14 * 2 > kTop14; }

// The number the synthesizer gets from a slider, counted from the slider's end that sends least.
struct SentSpan {
    int sent;
    int span;
};
// An inverted slider with range 0 to 127 standing at 100 has sent 27 of span 127. This agrees with
// MessageFor's 127 minus the value as long as the range ends at 127.
SentSpan SentOf(const Slider& slider, bool inverted) {
    const auto& range = slider.range();
    const int value = slider.Value();
    return {inverted ? range.max - value : value - range.min, range.max - range.min};
}

bool Inverted(std::string_view control) {
    const ControllerRow* row = RowOf(control);
    return row && row->rule == ValueRule::Inverted;
}

// Where a control stands, in 14 bits of the number it sends.
int Position14(const Panel& panel, std::string_view control) {
    if (KindOf(control) == ControlKind::CheckBox) return IsSet(panel.checkBox(control)) ? kTop14 : 0;
    const auto [sent, span] = SentOf(panel.slider(control), Inverted(control));
    return span > 0 ? sent * kTop14 / span : 0;
}

// The raw value, used only to notice changes. The default branch treats whatever is left as an
// option button, so the name must belong to one of these three kinds.
int CurrentValue(const Panel& panel, std::string_view control) {
    switch (KindOf(control)) {
    case ControlKind::Slider:
        return panel.slider(control).Value();
    case ControlKind::CheckBox:
        return panel.checkBox(control).Value();
    default:
        return panel.option(control).Value() ? 1 : 0;
    }
}

// The control's value for a controller's value: its whole range, both ends reached.
int ValueFor(const Panel& panel, std::string_view control, const ControllerValue& value) {
    if (KindOf(control) != ControlKind::Slider) return SwitchesOn(Knob14(value)) ? 1 : 0;
    const auto& range = panel.slider(control).range();
    const int span = range.max - range.min;
    // Adding half of top rounds to the nearest step, and the full value still gives exactly span.
    // On a span of 127, Pitch Bend 8192 of 16383 gives 64.
    const int sent = value.top > 0 ? (value.value * span + value.top / 2) / value.top : 0;
    return Inverted(control) ? range.max - sent : range.min + sent;
}

} // namespace

// The channel is masked off, so 0x93 finds the row for 0x90. System messages, 0xF0 and up, give
// null.
const InputRouteRow* InputRouteOf(std::uint8_t status) {
    for (const auto& row : kInputRoutes)
        if (row.kind == (status & 0xF0u)) return &row;
    return nullptr;
}

bool InputRouting::Learnable(std::string_view control) {
    return RowOf(control) || std::ranges::find(kSequencerModes, control) != kSequencerModes.end();
}

bool InputRouting::bind(const std::string& control, MidiController controller) {
    if (!Learnable(control)) return false;
    // Removing by control and by controller keeps both unique in bound_, which lets the lookups
    // stop at the first match. The new entry goes last, and learned() relies on that.
    std::erase_if(bound_, [&](const Bound& b) { return b.control == control || b.controller == controller; });
    bound_.push_back({control, controller, std::nullopt, std::nullopt, true});
    return true;
}

void InputRouting::forget(std::string_view control) {
    std::erase_if(bound_, [&](const Bound& b) { return b.control == control; });
    if (learning_ == control) learning_.reset();
}

std::optional<MidiController> InputRouting::controllerOf(std::string_view control) const {
    if (const Bound* b = boundFor(control)) return b->controller;
    return std::nullopt;
}

std::vector<Binding> InputRouting::bindings() const {
    std::vector<Binding> bindings;
    for (const auto& b : bound_)
        bindings.push_back({b.control, b.controller});
    return bindings;
}

// Goes through bind, so of two entries that clash the later one wins. The number is checked first
// because filter() uses it as an index.
void InputRouting::setBindings(const std::vector<Binding>& bindings) {
    bound_.clear();
    for (const auto& b : bindings) {
        const bool learnable = b.controller.kind == MidiController::Kind::PitchBend ||
                               (b.controller.number >= 0 && b.controller.number < kFirstChannelModeController);
        if (learnable) bind(b.control, b.controller);
    }
}

// A channel mode message leaves the learning going, so the next controller can still be taken.
bool InputRouting::learned(const ControllerValue& value) {
    const MidiController& controller = value.controller;
    if (!learning_) return false;
    if (controller.kind == MidiController::Kind::ControlChange && controller.number >= kFirstChannelModeController)
        return false;
    const bool bound = bind(*learning_, controller);
    // Cleared only after bind, which receives a reference to the string held in learning_.
    learning_.reset();
    // The teaching value moves nothing, but as lastKnob it is the starting point for crossing:
    // learned at 20 with the control at 50, a next value of 60 picks up.
    if (bound) bound_.back().lastKnob = Knob14(value);
    return bound;
}

InputRouting::Bound* InputRouting::boundTo(const MidiController& controller) {
    const auto it = std::ranges::find(bound_, controller, &Bound::controller);
    return it == bound_.end() ? nullptr : &*it;
}

const InputRouting::Bound* InputRouting::boundFor(std::string_view control) const {
    const auto it = std::ranges::find(bound_, control, &Bound::control);
    return it == bound_.end() ? nullptr : &*it;
}

ThruFilter InputRouting::filter() const {
    ThruFilter filter;
    // Bits are numbered from the status: 0x80 sets bit 0, 0xE0 sets bit 6. Bound controllers are
    // marked separately below, so their kinds still count as passing through.
    for (const auto& row : kInputRoutes)
        if (row.route != InputRoute::Recall) filter.thruKinds.set((row.kind >> 4) & 0x07u);
    for (const auto& b : bound_) {
        if (b.controller.kind == MidiController::Kind::PitchBend) {
            filter.pitchBendHeldBack = true;
            continue;
        }
        const auto number = static_cast<std::size_t>(b.controller.number);
        filter.heldBack.set(number);
        // A coarse half takes its fine half along, unless that one is bound on its own.
        const auto fine = MidiController::ControlChange(b.controller.number + kFineHalfOffset);
        const bool fineBoundAlone = std::ranges::find(bound_, fine, &Bound::controller) != bound_.end();
        if (b.controller.number < kPairedControllers && !fineBoundAlone) {
            filter.pairs.set(number);
            filter.heldBack.set(number + kFineHalfOffset);
        }
    }
    filter.learning = learning_.has_value();
    return filter;
}

// Asks the same filter the input uses, so the two answers agree; the filter is rebuilt on each
// call.
bool InputRouting::holdsBack(const MidiController& controller) const {
    const ThruFilter held = filter();
    if (controller.kind == MidiController::Kind::PitchBend) return held.pitchBendHeldBack;
    return held.heldBack.test(static_cast<std::size_t>(controller.number & 0x7F));
}

// With no lastSet the control has not yet followed this controller, so it waits. Comparing values
// catches changes from other sources without their having to report them.
bool InputRouting::waits(const Bound& b) const {
    return !jump_ && (b.waiting || !b.lastSet || *b.lastSet != CurrentValue(panel_, b.control));
}

std::optional<ControlMove> InputRouting::moveFor(const ControllerValue& value) {
    Bound* b = boundTo(value.controller);
    if (!b) return std::nullopt;
    const int knob = Knob14(value);
    const ControlKind kind = KindOf(b->control);
    // An option button is chosen, as a click chooses it; nothing unchooses one.
    if (kind == ControlKind::OptionButton) {
        if (!SwitchesOn(knob)) return std::nullopt;
        return ControlMove{b->control, 1};
    }
    // Pickup: on a 0 to 127 slider at 64, the position is 8256 and the tolerance 2 * 16383 / 127 =
    // 258, so values 62 to 66 take hold. A fast turn from 20 to 90 skips that window but crosses
    // the position, which counts too. A check box is picked up once the controller is on the side
    // that matches its state.
    b->waiting = waits(*b);
    if (b->waiting) {
        const int at = Position14(panel_, b->control);
        const bool near = kind == ControlKind::CheckBox ? SwitchesOn(knob) == (at == kTop14)
                                                        : std::abs(knob - at) <= kPickupSteps * kTop14 / kTop7;
        const bool crossed = kind == ControlKind::Slider && b->lastKnob &&
                             ((*b->lastKnob <= at && knob >= at) || (*b->lastKnob >= at && knob <= at));
        b->waiting = !(near || crossed);
    }
    // Recorded even while waiting, since the next value needs it to detect a crossing.
    b->lastKnob = knob;
    if (b->waiting) return std::nullopt;
    return ControlMove{b->control, ValueFor(panel_, b->control, value)};
}

void InputRouting::moved(std::string_view control) {
    for (auto& b : bound_)
        if (b.control == control) {
            // Read back from the panel instead of taken from the move, so a value the control
            // altered is not mistaken for an outside change.
            b.lastSet = CurrentValue(panel_, control);
            b.waiting = false;
        }
}

std::optional<int> InputRouting::picksUpAt(std::string_view control) const {
    const Bound* b = boundFor(control);
    if (!b || KindOf(control) == ControlKind::OptionButton || !waits(*b)) return std::nullopt;
    // Rounds back to 0 to 127: the inverted slider at 100 stands at 3483, which gives 27.
    return (Position14(panel_, control) * kTop7 + kTop14 / 2) / kTop14;
}

std::optional<std::string> InputRouting::tipOf(std::string_view control) const {
    if (learning_ == control) return "move a MIDI controller to learn it (Esc ends)";
    const Bound* b = boundFor(control);
    if (!b) return std::nullopt;
    std::string tip = ControllerText(b->controller);
    if (const auto at = picksUpAt(control)) {
        // A box's position is either 0 or 127, so the tip names the half of the travel that
        // matches it.
        if (KindOf(control) == ControlKind::CheckBox)
            tip += *at > kTop7 / 2 ? " picks up at 64 or more" : " picks up below 64";
        else
            tip += " picks up at " + std::to_string(*at);
    }
    return tip;
}

std::optional<int> InputRouting::recallFor(const InputMessage& message) const {
    if (!programChange_ || (message.status() & 0xF0u) != kProgramChange || message.length < 2) return std::nullopt;
    const int program = message.bytes[1];
    if (program > kLastProgram) return std::nullopt;
    return program;
}

// The low 7 bits come first: data bytes 0 and 64 make 8192. Each value carries its own top, so
// later scaling need not know the message kind.
std::optional<ControllerValue> ControllerValueOf(const InputMessage& message) {
    if (message.length < 3) return std::nullopt;
    const auto kind = message.status() & 0xF0u;
    if (kind == 0xE0u)
        return ControllerValue{MidiController::PitchBend(), message.bytes[1] | (message.bytes[2] << 7), kTop14};
    if (kind == 0xB0u) return ControllerValue{MidiController::ControlChange(message.bytes[1]), message.bytes[2], kTop7};
    return std::nullopt;
}

void ApplyMove(Panel& panel, const ControlMove& move) {
    switch (KindOf(move.control)) {
    case ControlKind::Slider:
        panel.slider(move.control).userMove(move.value, SliderInput::KeysOrWheel);
        break;
    case ControlKind::CheckBox:
        panel.checkBox(move.control).setValue(move.value);
        break;
    case ControlKind::OptionButton:
        // A value of 0 does nothing, because an option button is only left by choosing another.
        if (move.value) panel.option(move.control).select();
        break;
    default:
        break;
    }
}

} // namespace tambrel
