/*
 * Drives a SequencerView against a real panel and sequencer and reads the results back as text.
 * One test fills a menu, triggers entries in its submenus and checks both the sequencer and what
 * the view's two callbacks received. The other records steps through the panel's keys and reads
 * the step label from the window. Each test builds its own rig, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <vector>

#include "support/Rig.h"
#include "window/PanelWindow.h"
#include "window/SequencerView.h"

namespace tambrel::testing {
namespace {

QMenu* Submenu(QMenu& menu, const char* title) {
    for (QAction* action : menu.actions())
        if (action->menu() && action->text() == QString::fromLatin1(title)) return action->menu();
    return nullptr;
}

QAction* Entry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

TEST(SequencerView, TheMenuChoosesTheClockAndTheStepsPerBeatAndRemembersThem) {
    Rig rig;
    PanelWindow window(rig.panel);
    std::vector<ClockSource> chosen;
    std::vector<std::pair<ClockSource, int>> remembered;
    SequencerView view(
        window, rig.tambrel.sequencer, [&](ClockSource source) { chosen.push_back(source); },
        [&](ClockSource source, int perBeat) { remembered.emplace_back(source, perBeat); });
    QMenu menu;
    view.fillMenu(menu);
    QMenu* clocks = Submenu(menu, SequencerView::kClockMenu);
    QMenu* perBeat = Submenu(menu, SequencerView::kStepsPerBeatMenu);
    ASSERT_TRUE(clocks && perBeat);
    // A star is added to each checked entry, so a single comparison covers wording, order and the
    // current choice.
    std::vector<QString> clockTexts, perBeatTexts;
    for (QAction* a : clocks->actions())
        clockTexts.push_back(a->text() + (a->isChecked() ? " *" : ""));
    for (QAction* a : perBeat->actions())
        perBeatTexts.push_back(a->text() + (a->isChecked() ? " *" : ""));
    EXPECT_EQ(clockTexts, (std::vector<QString>{"Own speed *", "JACK transport", "MIDI clock from the input"}));
    EXPECT_EQ(perBeatTexts, (std::vector<QString>{"1", "2 *", "4"}));

    Entry(*clocks, "JACK transport")->trigger();
    Entry(*perBeat, "4")->trigger();
    // Only the clock entry reaches the chooser; picking 4 steps per beat adds nothing to this
    // list.
    EXPECT_EQ(chosen, std::vector<ClockSource>{ClockSource::JackTransport});
    EXPECT_EQ(rig.tambrel.sequencer.stepsPerBeat(), 4);
    EXPECT_EQ(remembered.back(), std::make_pair(ClockSource::Own, 4)); // the chooser here follows nothing
}

TEST(SequencerView, TheStepLabelListsTheStepsForTheEyeAndForAssistiveTechnology) {
    Rig rig;
    PanelWindow window(rig.panel);
    SequencerView view(window, rig.tambrel.sequencer, [](ClockSource) {});
    rig.panel.option("oLearn").userClick();
    auto& keys = rig.panel.buttonArray("kKey");
    // Key 1012 records C4, 1016, four semitones higher, records E4, and key 0 records a rest. The
    // five remaining steps stay empty.
    for (int index : {1012, 1016, 0}) {
        keys.userMouseDown(index);
        keys.userMouseUp(index);
    }
    const QString steps = "1 C4, 2 E4, 3 rest, 4 empty, 5 empty, 6 empty, 7 empty, 8 empty";
    EXPECT_EQ(window.widget("lStep")->toolTip(), steps);
    EXPECT_EQ(window.widget("lStep")->accessibleDescription(), steps);
}

} // namespace
} // namespace tambrel::testing
