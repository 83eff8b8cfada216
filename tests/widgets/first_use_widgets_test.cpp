// What a first use of the panel asked for: Enter in the Note Offset box gives the computer keyboard
// back, and the filter-type boxes are spoken by what they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "sound/ControllerMap.h"
#include "support/Rig.h"
#include "window/KeyboardView.h"
#include "window/NoteOffsetField.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {
namespace {

TEST(FirstUse, EnterInTheNoteOffsetBoxTakesTheOffsetAndGivesTheKeysBack) {
    Rig rig;
    PanelWindow window{rig.panel};
    KeyboardView view{window, rig.panel, rig.tambrel.keyboard, true};
    NoteOffsetField field{window};
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const char* before : {"sA", "cHold"}) {
        window.widget(before)->setFocus(Qt::TabFocusReason);
        auto* box = qobject_cast<QLineEdit*>(window.widget("tNoteOffset"));
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, "36");
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.focusWidget(), window.widget(before)) << before;
        rig.take();
        QTest::keyClick(window.focusWidget(), Qt::Key_Z); // the third C of the keys
        EXPECT_EQ(rig.take(), (Messages{{144, 60, 64}, {128, 60, 64}})) << before;
    }
}

TEST(FirstUse, TheFilterTypeBoxesAreSpokenLowHighAndBandPass) {
    Rig rig;
    PanelWindow window{rig.panel};
    const std::pair<const char*, const char*> names[] = {
        {"cLP", "Filter, Type, Low pass"}, {"cHP", "Filter, Type, High pass"}, {"cBP", "Filter, Type, Band pass"}};
    for (const auto& [box, spoken] : names)
        EXPECT_EQ(window.widget(box)->accessibleName().toStdString(), spoken);
}

} // namespace
} // namespace tambrel::testing
