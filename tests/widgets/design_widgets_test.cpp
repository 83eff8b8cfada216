#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include "support/Rig.h"
#include "support/WindowBack.h"
#include "window/DesignActions.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {
namespace {

// The window's gestures as the design hears of them, through real mouse and key events.
class DesignWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.tambrel.Form_Load();
        actions.install();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget* widget(const char* name) { return window.widget(name); }
    // Lets the design take in what the last event changed.
    static void settle() { QApplication::processEvents(); }
    std::string undoText() const { return actions_undo()->text().toStdString(); }
    QAction* actions_undo() const { return &const_cast<DesignActions&>(actions).undoAction(); }

    Rig rig;
    PanelWindow window{rig.panel};
    DesignActions actions{window, rig.tambrel.design, [] { return OutputState{OutputStatus::Open, "synth"}; }};
    SoundDesign& design = rig.tambrel.design;
};

TEST_F(DesignWidgetTest, AKeyRunAndAThumbDragAreOneStepEach) {
    auto* resonance = widget("sResonance");
    resonance->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(resonance, Qt::Key_Right);
    settle();
    EXPECT_EQ(rig.panel.slider("sResonance").Value(), 3);
    EXPECT_EQ(undoText(), "Undo Filter Resonance");

    auto* detune = static_cast<QSlider*>(widget("sDetune2"));
    QTest::mousePress(detune, Qt::LeftButton, {}, QPoint(detune->width() - 3, detune->height() / 2));
    QTest::mouseRelease(detune, Qt::LeftButton, {}, QPoint(detune->width() - 3, detune->height() / 2));
    settle();
    EXPECT_EQ(undoText(), "Undo Oscillator #2 Detune");

    actions.undoAction().trigger();
    EXPECT_EQ(rig.panel.slider("sDetune2").Value(), 0);
    EXPECT_EQ(rig.panel.slider("sResonance").Value(), 3);
    actions.undoAction().trigger();
    EXPECT_EQ(rig.panel.slider("sResonance").Value(), 0);
    EXPECT_FALSE(actions.undoAction().isEnabled());
    EXPECT_EQ(window.windowTitle(), "Tambrel controller - memory 0");
}

TEST_F(DesignWidgetTest, ABoxClickAndANoteOffsetEditUntilEnter) {
    QTest::mouseClick(widget("cSaw2"), Qt::LeftButton, {}, QPoint(6, 6));
    settle();
    ASSERT_EQ(rig.panel.checkBox("cSaw2").Value(), 1);
    EXPECT_EQ(undoText(), "Undo Oscillator #2 Saw");
    EXPECT_EQ(window.windowTitle(), "Tambrel controller - memory 0*");

    auto* offset = static_cast<QLineEdit*>(widget("tNoteOffset"));
    offset->setFocus();
    offset->selectAll();
    QTest::keyClicks(offset, "36");
    QTest::keyClick(offset, Qt::Key_Return);
    settle();
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "36");
    actions.undoAction().trigger();
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "0") << "the whole edit is one step";
    EXPECT_EQ(undoText(), "Undo Oscillator #2 Saw");
}

// Another panel on the same bank stores into the memory this panel came from while the user is
// over there: back in this window, its caption tells that the panel now differs from that memory.
TEST_F(DesignWidgetTest, TheCaptionFollowsAnotherPanelsStoreWhenTheWindowIsActiveAgain) {
    ASSERT_TRUE(GiveBackTheKeys(window));
    ASSERT_EQ(window.windowTitle().toStdString(), "Tambrel controller - memory 0");
    FakePlatform otherPlatform;
    otherPlatform.folder = rig.folder.path();
    RecordingPort otherPort;
    Tambrel other(otherPort, otherPlatform);
    other.Form_Load();
    QWidget elsewhere; // the other panel's window, where the user stores
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    other.panel.slider("sCutoff").setValue(500);
    other.panel.buttonArray("kMemStore").userClick(0);

    ASSERT_TRUE(GiveBackTheKeys(window));
    EXPECT_EQ(window.windowTitle().toStdString(), "Tambrel controller - memory 0*");
}

// "Randomize" keeps its fixed sequence whatever "Mutate" drew before it: on the panel as the
// program builds it (the random sources the panel makes itself, the window's Ctrl+M and its
// "Randomize" button), with the toolkit's key and mouse events.
TEST(PanelAsBuilt, RandomizeAfterMutateGivesTheSamePatchAsWithout) {
    struct Run {
        PatchSnapshot mutated;
        PatchSnapshot randomized;
    };
    auto randomizeAfterMutating = [](int mutations) {
        Rig rig;
        rig.tambrel.Form_Load();
        PanelWindow window{rig.panel};
        DesignActions actions{window, rig.tambrel.design, [] { return OutputState{OutputStatus::Open, "synth"}; }};
        actions.install();
        window.show();
        EXPECT_TRUE(GiveBackTheKeys(window));
        for (int i = 0; i < mutations; ++i)
            QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
        const PatchSnapshot mutated = SnapshotOf(rig.panel);
        QTest::mouseClick(window.widget("Command1"), Qt::LeftButton);
        return Run{mutated, SnapshotOf(rig.panel)};
    };
    const Run without = randomizeAfterMutating(0);
    const Run after = randomizeAfterMutating(3);
    ASSERT_FALSE(SamePatch(after.mutated, without.mutated)) << "Ctrl+M mutated the panel";
    EXPECT_TRUE(SamePatch(after.randomized, without.randomized));
    EXPECT_FALSE(SamePatch(without.randomized, without.mutated)) << "Randomize set a sound";
}

TEST_F(DesignWidgetTest, AGroupsMenuOffersItsLock) {
    auto* frame = widget("Frame21");
    QMenu menu;
    actions.fill(menu, frame->mapToGlobal(QPoint(frame->width() / 2, 4)));
    QAction* lock = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == "Lock Oscillator #2") lock = a;
    ASSERT_NE(lock, nullptr);
    lock->trigger();
    EXPECT_TRUE(design.locks().locked("Frame21"));
    EXPECT_EQ(frame->accessibleName(), "Oscillator #2 (locked)");
}

} // namespace
} // namespace tambrel::testing
