/*
 * Takes queued MIDI input and turns it into actions of the panel. received() drains the queue:
 * each message goes through route(), which recalls a memory, learns a controller or hands the
 * message to thru(), and the controllers' values then go through move(). publish() gives the queue
 * its filter and has to follow each change of the bindings or of the learning state. Notes that
 * thru() turns on are marked in held_; the observer of sent messages clears the marks, and
 * endHeldNotes() ends what is left when the source changes.
 */
#include "app/InputControl.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "memory/StoreRecall.h"
#include "midi/InputReceiver.h"
#include "midi/Panic.h"

namespace tambrel {

namespace {

constexpr std::uint8_t kNoteOnStatus = 0x90;
constexpr std::uint8_t kNoteOffStatus = 0x80;

// move() tells sound design only about controls named in the recall order; others move without it.
bool IsPatchControl(std::string_view name) { return std::ranges::find(kRecallOrder, name) != kRecallOrder.end(); }

// The mask drops the channel, so 0x93 counts as 0x90. Velocity 0 is excluded because MIDI treats
// such a Note On as a Note Off.
bool IsNoteOn(const InputMessage& m) { return (m.status() & 0xF0u) == kNoteOnStatus && m.bytes[2] > 0; }

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

InputControl::InputControl(Tambrel& tambrel, InputPort& port, InputQueue& queue)
    : tambrel_(tambrel), port_(port), queue_(queue), routing_(tambrel.panel),
      held_(std::make_shared<std::bitset<128>>()) {
    // A Note Off of the note from anyone, or the end of Panic, ends the input's note too.
    tambrel_.midi.observeSent([held = held_](const ShortMessage& m) {
        const bool noteOff = m.status == kNoteOff || (m.status == kNoteOn && m.byte2 == 0);
        // The range is checked first because reset() throws for a position of 128 or more, and a
        // negative number would turn into a huge one.
        if (noteOff && m.byte1 >= 0 && m.byte1 < 128) held->reset(static_cast<std::size_t>(m.byte1));
        if (m.status == kControlChange && m.byte1 == kAllNotesOff) held->reset();
    });
    // "Ende": the input stops first, so that no note of it begins after the panel's last Note Offs;
    // those of the notes it left on come with the panel's own, in the order they began.
    auto& ende = tambrel_.panel.button("kEnde");
    // The earlier handler is kept before Click is replaced: the new one calls it last, and the
    // destructor puts it back.
    ende_ = ende.Click;
    ende.Click = [this] {
        bookPassed();
        port_.close();
        if (ende_) ende_();
    };
    publish();
}

// The handler on the button captures this object, so it must not stay behind.
InputControl::~InputControl() { tambrel_.panel.button("kEnde").Click = ende_; }

void InputControl::start() {
    port_.start();
    publish();
    changed();
}

void InputControl::publish() { queue_.setFilter(routing_.filter()); }

void InputControl::changed() const {
    if (OnChange) OnChange();
}

void InputControl::settingsChanged() const {
    if (SettingsChanged) SettingsChanged();
}

// The nested call returns false because the outer call makes another pass and reports the waiting
// half itself.
bool InputControl::received() {
    // A Recall lets pending events run, and with them this again: the outer call goes on.
    if (routingNow_) {
        again_ = true;
        return false;
    }
    routingNow_ = true;
    do {
        // Cleared before the queue is read, so that a nested call during this pass leads to
        // another one.
        again_ = false;
        for (const auto& message : queue_.takeMessages())
            route(message);
        const auto controllers = queue_.takeControllers(Now ? Now() : SteadyNs());
        halfWaits_ = controllers.halfWaits;
        for (const auto& value : controllers.values)
            move(value);
    } while (again_);
    routingNow_ = false;
    // Moves tell the caption themselves, through sound design; a learned controller is news here.
    if (std::exchange(learnedNow_, false)) changed();
    return halfWaits_;
}

void InputControl::route(const InputMessage& message) {
    const InputRouteRow* row = InputRouteOf(message.status());
    if (!row) return;
    switch (row->route) {
    case InputRoute::Recall:
        if (const auto memory = routing_.recallFor(message)) tambrel_.panel.buttonArray("kMemLoad").userClick(*memory);
        return;
    case InputRoute::ThruUnlessLearned:
        // A message that already passed straight through cannot be learned or held back any more;
        // it only needs booking.
        if (!message.passed) {
            const auto value = ControllerValueOf(message);
            // The value that teaches a controller ends here: it is neither sent on nor moves the
            // control.
            if (value && routing_.learned(*value)) {
                publish();
                settingsChanged();
                learnedNow_ = true;
                return;
            }
            // Held back while a control learned, or learned since the input's thread looked.
            if (value && routing_.holdsBack(value->controller)) return move(*value);
        }
        break;
    case InputRoute::Thru:
        break;
    }
    thru(message);
    // The note has already sounded through thru(); a step is filled only if the note falls on a
    // key at the current note offset.
    if (row->fillsLearnStep && IsNoteOn(message) && tambrel_.sequencer.SeqMode() == Sequencer::Mode::Learn)
        if (const auto key = KeyOffsetOf(message.bytes[1], tambrel_.keyboard.NoteOffset()))
            tambrel_.sequencer.LearnStep(*key);
}

void InputControl::thru(const InputMessage& message) {
    const InputMessage m = OnPanelChannel(message);
    // A two-byte message, such as a Program Change, gets 0 as its third byte.
    const ShortMessage sent{m.bytes[0], m.bytes[1], m.length > 2 ? m.bytes[2] : 0};
    if (m.passed)
        tambrel_.midi.MidiPassed(sent);
    else
        tambrel_.midi.MidiSend(sent);
    if (IsNoteOn(m)) held_->set(m.bytes[1]);
}

void InputControl::move(const ControllerValue& value) {
    const auto move = routing_.moveFor(value);
    if (!move) return;
    const bool patch = IsPatchControl(move->control);
    // Touching() comes before the control changes and Touched() after it, so the move lies between
    // the two calls.
    if (patch) tambrel_.design.Touching(move->control, Touch::Controller);
    ApplyMove(tambrel_.panel, *move);
    routing_.moved(move->control);
    if (patch) tambrel_.design.Touched();
}

void InputControl::endHeldNotes() {
    // Works on a copy, since each Note Off sent here reaches the observer, which clears marks in
    // held_ during the loop.
    const std::bitset<128> held = *held_;
    for (std::size_t note = 0; note < held.size(); ++note)
        if (held.test(note)) tambrel_.midi.MidiSend(kNoteOff, static_cast<int>(note), kVelocity);
    held_->reset();
}

void InputControl::bookPassed() {
    for (const auto& message : queue_.takeMessages())
        if (message.passed) thru(message);
    // The controllers' values are taken out and dropped, so nothing moves while the panel ends.
    queue_.takeControllers(SteadyNs());
}

void InputControl::inputChanged(InputPort::Change change) {
    if (change != InputPort::Change::None) {
        // What the source sent before it went is taken first; then its notes end.
        received();
        endHeldNotes();
    }
    // Told even when the port's state did not change, as the lists of sources may have.
    changed();
}

void InputControl::portsChanged(PortLists sources) { inputChanged(port_.portsChanged(std::move(sources))); }

void InputControl::rescan() { inputChanged(port_.rescan()); }

void InputControl::choose(const PortRef& source) {
    // The order matters: a Note On still waiting in the queue must be marked before the held notes
    // are ended, and both must happen before the new source opens.
    received();
    endHeldNotes();
    port_.switchTo(source);
    if (PortChosen) PortChosen(port_.state().port);
    changed();
}

void InputControl::chooseNone() {
    received();
    endHeldNotes();
    port_.switchOff();
    // Without an input no controller can arrive, so a wait for one ends too.
    routing_.endLearn();
    publish();
    if (PortChosen) PortChosen({});
    changed();
}

void InputControl::learn(const std::string& control) {
    if (!InputRouting::Learnable(control)) return;
    routing_.learn(control);
    publish();
    changed();
}

void InputControl::cancelLearn() {
    routing_.endLearn();
    publish();
    changed();
}

void InputControl::forget(const std::string& control) {
    routing_.forget(control);
    publish();
    settingsChanged();
    changed();
}

// Does not call SettingsChanged, unlike forget() and the two switches below, so restoring
// remembered bindings does not by itself ask for them to be saved.
void InputControl::setBindings(const std::vector<Binding>& bindings) {
    routing_.setBindings(bindings);
    publish();
    changed();
}

void InputControl::setControllersJump(bool jump) {
    routing_.setControllersJump(jump);
    settingsChanged();
    changed();
}

void InputControl::setProgramChangeRecalls(bool recalls) {
    routing_.setProgramChangeRecalls(recalls);
    settingsChanged();
    changed();
}

} // namespace tambrel
