#pragma once

#include <bitset>
#include <functional>
#include <memory>
#include <string>

#include "app/Tambrel.h"
#include "midi/InputPort.h"
#include "midi/InputQueue.h"
#include "sound/InputRouting.h"

namespace tambrel {

// The MIDI input in the panel, on the window's thread: takes what the input's thread handed over
// and routes it by the table (InputRouting) into the panel as its own actions would go:
//  - notes and expression to the synthesizer on the panel's channel, through the same bookkeeping
//    as the panel's own notes (the keys' sounding marks, the Note Offs owed after a lost output,
//    Panic, "Ende"); with "Learn" selected a note fills a step as a click on its key does;
//  - a learned controller moves its control as the user's own moves do, a run of moves on one
//    control less than a second apart being one undo step;
//  - a Program Change 0 to 20 recalls that memory as its Recall button does.
// When the input goes away, or another is chosen, the notes it left on get their Note Offs.
// With no input chosen it does nothing at all. It holds on to the panel's handlers, so it neither
// copies nor moves; it outlives every message sent through the panel.
class InputControl {
public:
    InputControl(Tambrel& tambrel, InputPort& port, InputQueue& queue);
    ~InputControl();
    InputControl(const InputControl&) = delete;
    InputControl& operator=(const InputControl&) = delete;

    // After the panel's load: opens the chosen input, if any.
    void start();
    // The input's thread handed something over: routes everything waiting now. True when a
    // coarse half of a 14-bit pair waits for its fine half: look again in a few milliseconds.
    bool received();

    // The sources' lists as the watch found them.
    void portsChanged(PortLists sources);
    // The menu: "Rescan", a source, "None".
    void rescan();
    void choose(const PortRef& source);
    void chooseNone();

    // "Learn MIDI controller": the next controller from the input is bound to `control`.
    void learn(const std::string& control);
    // Esc, or another "Learn": the wait ends.
    void cancelLearn();
    bool learning() const { return routing_.learning().has_value(); }
    // "Forget MIDI controller".
    void forget(const std::string& control);
    void setBindings(const std::vector<Binding>& bindings);
    void setControllersJump(bool jump);
    void setProgramChangeRecalls(bool recalls);

    const InputRouting& routing() const { return routing_; }
    InputPort& port() { return port_; }

    // The steady clock, in nanoseconds, against which a coarse half's wait for its fine half runs.
    std::function<std::int64_t()> Now;
    // After each change of what the caption, the tips or the menu show.
    std::function<void()> OnChange;
    // After the user chose an input in the menu: its name, remembered for the next start (empty
    // for "None").
    std::function<void(const std::string& portName)> PortChosen;
    // After each change of the routing that is remembered for the next start: the bindings,
    // "Controllers jump", Program Change.
    std::function<void()> SettingsChanged;

private:
    void route(const InputMessage& message);
    void thru(const InputMessage& message);
    void move(const ControllerValue& value);
    // What the input left sounding ends: a Note Off for each of its notes still on.
    void endHeldNotes();
    // Before the input stops for good: what passed straight through is booked, nothing else routed.
    void bookPassed();
    void inputChanged(InputPort::Change change);
    void publish();
    void changed() const;
    void settingsChanged() const;

    Tambrel& tambrel_;
    InputPort& port_;
    InputQueue& queue_;
    InputRouting routing_;
    // The notes the input turned on that are still sounding; shared with the observer of what
    // the panel sends, which may outlive this object.
    std::shared_ptr<std::bitset<128>> held_;
    bool routingNow_ = false;
    bool again_ = false;
    bool halfWaits_ = false;
    bool learnedNow_ = false;
    Handler ende_; // the handler of "Ende" that this one goes before
};

} // namespace tambrel
