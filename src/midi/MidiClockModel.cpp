/*
 * Turns a device's timing messages into steps by counting clocks. received() moves the count and
 * reports what changed; idle() has to be called with the current time, because silence brings no
 * message that would reveal it. Both work on the same running state and moment of last activity.
 */
#include "midi/MidiClockModel.h"

namespace tambrel {

MidiClockModel::Result MidiClockModel::received(std::uint8_t status, MidiClock::time_point at, int stepsPerBeat,
                                                std::uint16_t songPosition) {
    switch (status) {
    case kStart:
        heard_ = true;
        clocks_ = 0;
        running_ = true;
        lastActivity_ = at;
        return {Change::Started, {}};
    case kContinue:
        heard_ = true;
        running_ = true;
        lastActivity_ = at;
        return {Change::Started, {}};
    case kStop: {
        heard_ = true;
        const bool was = running_;
        running_ = false;
        return {was ? Change::Stopped : Change::None, {}};
    }
    case kSongPosition:
        heard_ = true;
        clocks_ = std::int64_t{songPosition} * (kClocksPerBeat / 4);
        return {Change::Moved, {}};
    case kClock: {
        heard_ = true;
        // Measured while stopped too, so a tempo can be known before Start.
        if (lastClock_) clockInterval_ = at - *lastClock_;
        lastClock_ = at;
        if (!running_) return {};
        lastActivity_ = at;
        // The count before the increment decides, so the first clock after Start begins step 0. At
        // 4 steps a beat perStep is 6: clock 12 gives step 2, clock 13 none.
        const std::int64_t clock = clocks_++;
        const int perStep = stepsPerBeat > 0 ? kClocksPerBeat / stepsPerBeat : kClocksPerBeat;
        if (clock % perStep != 0) return {};
        return {Change::Step, {clock / perStep, at}};
    }
    default:
        return {};
    }
}

MidiClockModel::Result MidiClockModel::idle(MidiClock::time_point now) {
    if (!running_ || !lastActivity_ || now - *lastActivity_ < kSilence) return {};
    running_ = false;
    return {Change::Stopped, {}};
}

double MidiClockModel::beatsPerMinute() const {
    const double seconds = std::chrono::duration<double>(clockInterval_).count();
    if (seconds <= 0) return 0;
    return 60.0 / (seconds * kClocksPerBeat);
}

} // namespace tambrel
