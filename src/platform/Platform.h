#pragma once

#include <chrono>
#include <string>

namespace tambrel {

// How long before a sequencer step is due the user-interface thread hands its notes to the port:
// more than the thread takes to wake on a busy machine (at normal priority beside busy cores it
// wakes 5 to 20 ms late), so that a late wake costs the step nothing, and short enough that what
// the user does meanwhile (a new Note Offset, a step learned) is heard at the next step.
inline constexpr std::chrono::milliseconds kHandOverLead{25};

// What the handlers need of the window toolkit and the operating system beyond the controls.
// The application passes the real ones; tests pass fakes that record and script them.
class Platform {
public:
    virtual ~Platform() = default;
    // Processes every queued window event, with the handlers it raises, until none is pending.
    virtual void LetPendingEventsRun() = 0;
    // The hourglass pointer over the window while true, the default pointer otherwise.
    virtual void SetBusyPointer(bool busy) = 0;
    // Ends the application at once: it does not return, and no handler runs after it, not even
    // the rest of a handler that was letting pending events run when "Ende" was clicked.
    virtual void EndApplication() = 0;
    // The folder of the bank file: the executable's folder, or the user's data folder for an
    // installed copy.
    virtual std::string ApplicationFolder() const = 0;
    // Where the bank file's folder is not the executable's: the executable's folder, whose bank
    // (if any) the panel starts from until it has one of its own. Empty otherwise.
    virtual std::string StarterBankFolder() const { return {}; }
    // Holds the user-interface thread; nothing runs meanwhile.
    virtual void Sleep(int milliseconds) = 0;
    // The clock of the timer and of the holds.
    virtual std::chrono::steady_clock::time_point Now() const = 0;
    // Holds the user-interface thread until `deadline`, on time rather than a little late;
    // nothing runs meanwhile. A deadline already past returns at once.
    virtual void SleepUntil(std::chrono::steady_clock::time_point deadline) = 0;
    // Tells the user what went wrong (a bank file that could not be read or written) in a window
    // that lets the panel, the keys and the sequencer go on working behind it.
    virtual void ReportProblem(const std::string& message) = 0;
    // The same, when the application is about to end: the message stays until the user has read it.
    virtual void ReportProblemBeforeEnd(const std::string& message) = 0;
};

} // namespace tambrel
