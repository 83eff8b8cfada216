// What a first use of the panel asked for: Enter in the Note Offset box gives the computer keyboard
// back, and the filter-type boxes are spoken by what they are.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

#include "sound/ControllerMap.h"
#include "support/Rig.h"
#include "window/KeyboardView.h"
#include "window/NoteOffsetField.h"
#include "window/PanelWindow.h"
#include "window/PianoKeyboard.h"

namespace tambrel::testing {
namespace {

TEST(FirstUse, EnterInTheNoteOffsetBoxTakesTheOffsetAndGivesTheKeysBack) {
    Rig rig;
    PanelWindow window{rig.panel};
    // The view has to exist for the letter keys to play; `true` starts it with that playing on.
    KeyboardView view{window, rig.panel, rig.tambrel.keyboard, true};
    NoteOffsetField field{window};
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Two starting points, a slider and a check box, show that Enter returns the focus to
    // whichever control had it before. On the second pass the box already holds 36, so selectAll
    // makes the typing replace it.
    for (const char* before : {"sA", "cHold"}) {
        window.widget(before)->setFocus(Qt::TabFocusReason);
        auto* box = qobject_cast<QLineEdit*>(window.widget("tNoteOffset"));
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, "36");
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.focusWidget(), window.widget(before)) << before;
        // Empties the record, so that the comparison below sees nothing but the note.
        rig.take();
        QTest::keyClick(window.focusWidget(), Qt::Key_Z); // the third C of the keys
        // Z plays the key 24 above the lowest one: 36 + 24 = 60, a Note On followed by its Note
        // Off.
        EXPECT_EQ(rig.take(), (Messages{{144, 60, 64}, {128, 60, 64}})) << before;
    }
}

TEST(FirstUse, TheKeyboardIsOneTabStopWhoseArrowsHomeAndEndMoveAmongItsKeys) {
    Rig rig;
    PanelWindow window{rig.panel};
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // From "Ende" to "Randomize": the keyboard once among the stops.
    std::vector<QWidget*> stops;
    // The focus chain is a ring, so the walk relies on "Command1" being a visible tab stop to end
    // it. The inner loop moves at least one step and passes over widgets that Tab skips or that
    // are hidden.
    for (QWidget* w = window.widget("kEnde"); stops.empty() || w != window.widget("Command1");) {
        stops.push_back(w);
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&window));
    }
    EXPECT_EQ(std::count(stops.begin(), stops.end(), window.keyboard()), 1);
    EXPECT_LT(stops.size(), 100u) << "the 74 keys were 74 stops";

    PianoKeyboard* keys = window.keyboard();
    keys->setFocus(Qt::TabFocusReason);
    // Pairs the keyboard's own current key with the child that assistive technology sees as
    // focused, so that the two are checked together. Without a focused child the name is empty.
    auto current = [&] {
        QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(keys)->focusChild();
        return std::pair(keys->currentKey(), focused ? focused->text(QAccessible::Name) : QString());
    };
    EXPECT_EQ(current(), std::pair(1000, QStringLiteral("Key 1")));
    // Each move starts where the last one ended. End goes to the rest key, index 0, which comes
    // after 1072, as the Left that follows shows; Down on the lowest key stays there.
    const std::pair<Qt::Key, int> moves[] = {{Qt::Key_Right, 1001}, {Qt::Key_Up, 1002},   {Qt::Key_Left, 1001},
                                             {Qt::Key_End, 0},      {Qt::Key_Left, 1072}, {Qt::Key_Home, 1000},
                                             {Qt::Key_Down, 1000}};
    for (const auto& [key, index] : moves) {
        QTest::keyClick(keys, key);
        EXPECT_EQ(keys->currentKey(), index) << QKeySequence(key).toString().toStdString();
    }
    EXPECT_EQ(current().second, "Key 1");
    rig.take();
    QTest::keyClick(keys, Qt::Key_Space); // as on a key of its own
    EXPECT_TRUE(rig.take().empty());
    // Tab leaves the keyboard at once instead of going to its next key.
    QTest::keyClick(keys, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), window.widget("Command1"));
}

TEST(FirstUse, TheFilterTypeBoxesAreSpokenLowHighAndBandPass) {
    Rig rig;
    PanelWindow window{rig.panel};
    // The names are compared whole, so the groups around a box are part of what is expected.
    const std::pair<const char*, const char*> names[] = {
        {"cLP", "Filter, Type, Low pass"}, {"cHP", "Filter, Type, High pass"}, {"cBP", "Filter, Type, Band pass"}};
    for (const auto& [box, spoken] : names)
        EXPECT_EQ(window.widget(box)->accessibleName().toStdString(), spoken);
}

} // namespace
} // namespace tambrel::testing
