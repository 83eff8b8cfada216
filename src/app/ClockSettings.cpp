/*
 * Keeps the sequencer's clock source and steps per beat in the settings, both stored as texts. The
 * table of names serves both directions, so a source written by RememberClock reads back as the
 * same source.
 */
#include "app/ClockSettings.h"

#include <algorithm>
#include <iterator>

#include "app/Settings.h"

namespace tambrel {

namespace {

constexpr const char* kClockKey = "sequencer/clock";
constexpr const char* kStepsPerBeatKey = "sequencer/stepsPerBeat";

struct Named {
    ClockSource source;
    const char* name;
};
constexpr Named kNames[] = {
    {ClockSource::Own, "own"}, {ClockSource::JackTransport, "jack"}, {ClockSource::MidiClock, "midi"}};

} // namespace

std::optional<ClockSource> ClockSourceNamed(std::string_view name) {
    for (const auto& n : kNames)
        if (name == n.name) return n.source;
    return std::nullopt;
}

const char* NameOf(ClockSource source) {
    for (const auto& n : kNames)
        if (n.source == source) return n.name;
    return "own";
}

ClockSource RememberedClock() {
    // A missing or unknown word falls back to the own clock instead of failing.
    return ClockSourceNamed(RememberedSetting(kClockKey).toString().toStdString()).value_or(ClockSource::Own);
}

int RememberedStepsPerBeat() {
    bool ok = false;
    const int steps = RememberedSetting(kStepsPerBeatKey).toString().toInt(&ok);
    // Only a number among kStepsPerBeatChoices is accepted, so a hand-edited settings file cannot
    // bring in another step count.
    const bool known = ok && std::find(std::begin(kStepsPerBeatChoices), std::end(kStepsPerBeatChoices), steps) !=
                                 std::end(kStepsPerBeatChoices);
    return known ? steps : kStepsPerBeatAtFirst;
}

void RememberClock(ClockSource source, int stepsPerBeat) {
    RememberSetting(kClockKey, QString::fromLatin1(NameOf(source)));
    RememberSetting(kStepsPerBeatKey, QString::number(stepsPerBeat));
}

} // namespace tambrel
