#pragma once

#include <QMenu>
#include <QObject>

#include <functional>

#include "performance/Sequencer.h"

namespace tambrel {

class PanelWindow;

// What the window shows of the sequencer beyond its controls: the "Sequencer clock" and "Steps
// per beat" entries of the context menu, the speed slider's tip with the step's length and tempo
// (or the clock followed), and the step label's tip and accessible description, which list the
// eight steps with their notes.
class SequencerView final : public QObject {
public:
    // Makes the sequencer follow the source (the application knows each source's clock).
    using ChooseClock = std::function<void(ClockSource source)>;
    // Keeps the user's choice for the next start.
    using Remember = std::function<void(ClockSource source, int stepsPerBeat)>;
    SequencerView(PanelWindow& window, Sequencer& sequencer, ChooseClock choose, Remember remember = {},
                  QObject* parent = nullptr);

    void fillMenu(QMenu& menu);
    // The step label's tip and description, after the sequence or the Note Offset changed.
    void refreshSteps();

    static constexpr const char* kClockMenu = "Sequencer clock";
    static constexpr const char* kStepsPerBeatMenu = "Steps per beat";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelWindow& window_;
    Sequencer& sequencer_;
    ChooseClock choose_;
    Remember remember_;
};

} // namespace tambrel
