/*
 * Words the sequencer's state for the panel, computed afresh on each call: its tempo, the clock it
 * follows and the notes its steps would play now.
 */
#include "performance/StepTexts.h"

#include <algorithm>
#include <cstdio>

#include "performance/NoteNames.h"

namespace tambrel {

namespace {

constexpr int kTickMs = 20;

const char* InWords(int stepsPerBeat) {
    switch (stepsPerBeat) {
    case 1:
        return "quarters";
    case 4:
        return "sixteenths";
    default:
        return "eighths";
    }
}

} // namespace

std::string OwnSpeedText(int seqReload, int stepsPerBeat) {
    // The hold takes the place of the first tick, so R = 15 gives 150 + 14 x 20 = 430 ms; R below
    // 1 plays on the next tick, just as 1 does.
    const int periodMs = Sequencer::kHoldMs + (std::max(seqReload, 1) - 1) * kTickMs;
    char text[80];
    // 430 ms at 2 steps a beat is 60000 / 430 / 2 = 69.8 BPM.
    std::snprintf(text, sizeof text, "%d ms a step (%.1f BPM in %s)", periodMs,
                  60000.0 / periodMs / std::max(stepsPerBeat, 1), InWords(stepsPerBeat));
    return text;
}

std::string SpeedTip(Sequencer& sequencer) {
    const std::string own = OwnSpeedText(sequencer.SeqReload(), sequencer.stepsPerBeat());
    FollowedClock* clock = sequencer.followedClock();
    if (!clock) return own;
    const std::string followed = clock->describe(sequencer.stepsPerBeat());
    if (clock->leads()) return followed;
    return followed + "\nown speed meanwhile: " + own;
}

std::string StepsText(const Sequencer& sequencer) {
    std::string text;
    for (int step = 1; step <= Sequencer::kSteps; ++step) {
        if (step > 1) text += ", ";
        text += std::to_string(step) + ' ';
        const auto learned = sequencer.SeqNotes(step);
        const auto note = sequencer.StepNote(step);
        // StepNote is also empty for an unlearned step and a rest, so both are ruled out before an
        // empty note can mean off range.
        if (!learned) {
            text += "empty";
        } else if (*learned < 0) {
            text += "rest";
        } else if (!note) {
            text += "off range";
        } else {
            const std::string name = NoteName(*note); // "C4 (60)"
            text += name.substr(0, name.find(' '));
        }
    }
    return text;
}

} // namespace tambrel
