#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "midi/MidiPort.h"

namespace tambrel {

// The MIDI clock as a sending device gives it, from its real-time messages with the moments they
// arrived: 24 clocks a quarter note; Start sets the song's start, from which the first clock
// counts, Continue goes on from where the clock stood, Stop stops, Song Position Pointer (in
// sixteenths, 6 clocks each) sets where it stands. A step falls on every clock that begins one
// (24, 12 or 6 clocks a step at 1, 2 or 4 steps a beat), at that clock's own moment: the tempo is
// never guessed. Clocks that stop coming for two seconds stop it as Stop does. It never allocates,
// so the input's process callback can run it.
class MidiClockModel {
public:
    static constexpr int kClocksPerBeat = 24;
    static constexpr std::chrono::seconds kSilence{2};
    static constexpr std::uint8_t kClock = 0xF8, kStart = 0xFA, kContinue = 0xFB, kStop = 0xFC, kSongPosition = 0xF2;

    struct Step {
        std::int64_t position = 0; // whole steps since the song's start
        MidiClock::time_point at;
    };
    enum class Change { None, Step, Started, Stopped, Moved };
    struct Result {
        Change change = Change::None;
        Step step; // for Change::Step
    };

    // One real-time message; `songPosition` is the pointer's 14-bit value for kSongPosition.
    Result received(std::uint8_t status, MidiClock::time_point at, int stepsPerBeat, std::uint16_t songPosition = 0);
    // Time passing: Stopped once clocks have not come for two seconds while running.
    Result idle(MidiClock::time_point now);

    bool running() const { return running_; }
    // Whether any clock message came at all.
    bool heard() const { return heard_; }
    // Clocks since the song's start where the clock stands.
    std::int64_t clocks() const { return clocks_; }
    // Quarter notes a minute from the last two clocks, for the user's information only; 0 when
    // not known.
    double beatsPerMinute() const;

private:
    bool running_ = false;
    bool heard_ = false;
    std::int64_t clocks_ = 0;
    std::optional<MidiClock::time_point> lastActivity_; // the last clock, Start or Continue
    std::optional<MidiClock::time_point> lastClock_;
    MidiClock::duration clockInterval_{};
};

} // namespace tambrel
