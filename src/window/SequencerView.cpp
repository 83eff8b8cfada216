/*
 * Keeps the sequencer's texts on two panel widgets current and builds its two submenus. Step texts
 * are refreshed on changes of the sequence or the offset field, and both tips are computed again
 * when Qt asks for them, through an event filter. Menu choices go to the sequencer or the clock
 * callback first, then to the callback that remembers them.
 */
#include "window/SequencerView.h"

#include <QActionGroup>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include "performance/StepTexts.h"
#include "window/PanelWindow.h"
#include "window/Widgets.h"

namespace tambrel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct ClockEntry {
    ClockSource source;
    const char* text;
};
constexpr ClockEntry kClockEntries[] = {
    {ClockSource::Own, "Own speed"},
    {ClockSource::JackTransport, "JACK transport"},
    {ClockSource::MidiClock, "MIDI clock from the input"},
};

} // namespace

SequencerView::SequencerView(PanelWindow& window, Sequencer& sequencer, ChooseClock choose, Remember remember,
                             QObject* parent)
    : QObject(parent), window_(window), sequencer_(sequencer), choose_(std::move(choose)),
      remember_(std::move(remember)) {
    if (auto* speed = dynamic_cast<PanelSlider*>(window_.widget("sSeqSpeed"))) {
        speed->setTipText([this] { return Q(SpeedTip(sequencer_)); });
        speed->installEventFilter(this);
    }
    if (QWidget* step = window_.widget("lStep")) step->installEventFilter(this);
    // The steps' notes change with the Note Offset as the user edits it.
    if (auto* offset = qobject_cast<QLineEdit*>(window_.widget("tNoteOffset")))
        connect(offset, &QLineEdit::textChanged, this, [this] { refreshSteps(); });
    // The callback holds a plain pointer to this view, so the view must live as long as the
    // sequencer may call it.
    sequencer_.StepsChanged = [this] { refreshSteps(); };
    refreshSteps();
}

void SequencerView::refreshSteps() {
    QWidget* step = window_.widget("lStep");
    if (!step) return;
    const QString steps = Q(StepsText(sequencer_));
    step->setToolTip(steps);
    step->setAccessibleDescription(steps);
}

bool SequencerView::eventFilter(QObject* watched, QEvent* event) {
    // Other events pass on to the widget untouched.
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Read when shown: the tempo a followed clock gives changes without the panel knowing, and a
    // Recall sets the Note Offset from code.
    const QString text = widget == window_.widget("sSeqSpeed") ? Q(SpeedTip(sequencer_)) : Q(StepsText(sequencer_));
    widget->setToolTip(text);
    if (widget == window_.widget("lStep")) widget->setAccessibleDescription(text);
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget);
    // Stops the widget from handling the event again and showing a tip of its own.
    return true;
}

void SequencerView::fillMenu(QMenu& menu) {
    auto* clocks = menu.addMenu(QString::fromLatin1(kClockMenu));
    // An action group is exclusive by default, so one clock is checked at a time; the submenu owns
    // it.
    auto* clockGroup = new QActionGroup(clocks);
    for (const auto& entry : kClockEntries) {
        auto* choice = clocks->addAction(QString::fromLatin1(entry.text));
        choice->setCheckable(true);
        // Check marks are read while filling, so a menu filled earlier does not follow later
        // changes.
        choice->setChecked(sequencer_.clockSource() == entry.source);
        clockGroup->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, source = entry.source] {
            if (choose_) choose_(source);
            // Both settings are remembered together, so the one not chosen here is read from the
            // sequencer at the click.
            if (remember_) remember_(source, sequencer_.stepsPerBeat());
        });
    }
    auto* perBeat = menu.addMenu(QString::fromLatin1(kStepsPerBeatMenu));
    auto* perBeatGroup = new QActionGroup(perBeat);
    for (const int steps : kStepsPerBeatChoices) {
        auto* choice = perBeat->addAction(QString::number(steps));
        choice->setCheckable(true);
        choice->setChecked(sequencer_.stepsPerBeat() == steps);
        perBeatGroup->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, steps] {
            // Set directly, unlike the clock, which needs the callback to be switched.
            sequencer_.setStepsPerBeat(steps);
            if (remember_) remember_(sequencer_.clockSource(), steps);
        });
    }
}

} // namespace tambrel
