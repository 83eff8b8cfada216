#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "sound/ControllerMap.h"
#include "support/Keys.h"
#include "support/MemoryButtonHandle.h"
#include "support/Rig.h"
#include "support/WindowBack.h"
#include "window/CaptionLabel.h"
#include "window/Messages.h"
#include "window/PanelMenu.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {
namespace {

constexpr int CC = 176;

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        rig.take();
    }
    template <typename W = QWidget> W* widget(const char* name) {
        auto* w = qobject_cast<W*>(window.widget(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QSlider* slider(const char* name) { return widget<QSlider>(name); }

    // What takes the mouse from a control of the window while a button is down on it.
    struct MouseTaker {
        const char* name;
        std::function<void(QWidget* control)> take;
    };
    std::vector<MouseTaker> mouseTakers() {
        return {
            {"the Menu key", [](QWidget* control) { QTest::keyClick(control, Qt::Key_Menu); }},
            {"a message window",
             [this](QWidget*) {
                 ShowPanelMessage(QMessageBox::Warning, QStringLiteral("busy"), &window)->activateWindow();
             }},
            {"the window hiding", [this](QWidget*) { window.hide(); }},
        };
    }

    Rig rig;
    PanelWindow window{rig.panel, [this](std::string_view control) { return SentValueOf(rig.panel, control); }};
};

TEST_F(WidgetTest, ClickOnAVerticalTrackPagesTowardsTheClickAndSends) {
    auto* sA = slider("sA");
    QTest::mouseClick(sA, Qt::LeftButton, {}, QPoint(sA->width() / 2, sA->height() - 4));
    EXPECT_EQ(rig.panel.slider("sA").Value(), 8);
    EXPECT_EQ(rig.take(), (Messages{{CC, 23, 119}, {CC, 27, 119}, {CC, 31, 119}, {CC, 10, 119}}));
    EXPECT_EQ(slider("sA2")->value(), 8); // the copies show on the oscillators' sliders

    QTest::mouseClick(sA, Qt::LeftButton, {}, QPoint(sA->width() / 2, 2)); // above the thumb: back up
    EXPECT_EQ(rig.panel.slider("sA").Value(), 0);
}

TEST_F(WidgetTest, ArrowsPagesAndHomeEndMoveTheWayTheyPoint) {
    struct Case {
        const char* slider;
        int start;
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {"sA1", 10, Qt::Key_Down, 11},        {"sA1", 10, Qt::Key_Up, 9},
        {"sA1", 10, Qt::Key_Right, 11},       {"sA1", 10, Qt::Key_Left, 9},
        {"sA1", 10, Qt::Key_PageDown, 18},    {"sA1", 10, Qt::Key_PageUp, 2},
        {"sA1", 10, Qt::Key_Home, 0},         {"sA1", 10, Qt::Key_End, 127},
        {"sDetune2", 50, Qt::Key_PageUp, 42}, {"sDetune2", 50, Qt::Key_PageDown, 58},
        {"sDetune2", 50, Qt::Key_Left, 49},   {"sDetune2", 50, Qt::Key_Right, 51},
        {"sDetune2", 50, Qt::Key_Home, 0},    {"sCutoff", 1000, Qt::Key_PageUp, 936},
    };
    for (const auto& c : cases) {
        rig.panel.slider(c.slider).setValue(c.start);
        auto* w = slider(c.slider);
        w->setFocus();
        QTest::keyClick(w, c.key);
        EXPECT_EQ(rig.panel.slider(c.slider).Value(), c.expected) << c.slider << " key " << c.key;
        EXPECT_EQ(w->value(), c.expected);
    }
    rig.take();
    rig.panel.slider("sA1").setValue(0);
    rig.take();
    QTest::keyClick(slider("sA1"), Qt::Key_Down);
    EXPECT_EQ(rig.take(), (Messages{{CC, 23, 126}}));
}

TEST_F(WidgetTest, ClickOnlySlidersSendOnAClickThatLeavesTheValueAndOnKeys) {
    auto* volume = slider("sVolume");
    // The thumb stands at the left end: a click on it moves nothing and still sends.
    QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(4, volume->height() / 2));
    EXPECT_EQ(rig.take(), (Messages{{CC, 41, 0}}));

    QTest::keyClick(volume, Qt::Key_Right);
    QTest::keyClick(volume, Qt::Key_PageDown);
    EXPECT_EQ(rig.take(), (Messages{{CC, 41, 1}, {CC, 41, 4}}));

    // The wheel, too, moves the slider without a click.
    const QPoint middle(volume->width() / 2, volume->height() / 2);
    QWheelEvent wheel(middle, volume->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(volume, &wheel);
    const auto wheeled = rig.take();
    ASSERT_EQ(wheeled.size(), 1u);
    EXPECT_EQ(wheeled[0].byte1, 41);
    EXPECT_EQ(wheeled[0].byte2, rig.panel.slider("sVolume").Value());
    EXPECT_NE(rig.panel.slider("sVolume").Value(), 4);

    auto* sustain = slider("sFS");
    QTest::keyClick(sustain, Qt::Key_Down);
    EXPECT_EQ(rig.take(), (Messages{{CC, 19, 126}}));

    rig.panel.slider("sVolume").setValue(100); // from code: silent
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(volume->value(), 100);
}

void Wheel(QWidget* w, int degreesTimesEight) {
    const QPoint middle(w->width() / 2, w->height() / 2);
    QWheelEvent wheel(middle, w->mapToGlobal(middle), QPoint(), QPoint(0, degreesTimesEight), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

// The thumb follows the wheel: up moves a vertical thumb up (towards Min, which is at the top)
// and a horizontal one right.
TEST_F(WidgetTest, WheelUpMovesAVerticalThumbUpAndAHorizontalOneRight) {
    rig.panel.slider("sA1").setValue(50);
    rig.panel.slider("sDetune2").setValue(50);
    Wheel(slider("sA1"), 120);
    Wheel(slider("sDetune2"), 120);
    EXPECT_LT(rig.panel.slider("sA1").Value(), 50);
    EXPECT_GT(rig.panel.slider("sDetune2").Value(), 50);
    Wheel(slider("sA1"), -240);
    EXPECT_GT(rig.panel.slider("sA1").Value(), 50);
}

// A press and release of any mouse button raises Click; the right and middle buttons move nothing.
TEST_F(WidgetTest, RightAndMiddleButtonsRaiseAClickWithoutMovingTheThumb) {
    rig.panel.slider("sFS").setValue(40);
    rig.panel.slider("sVolume").setValue(70);
    rig.take();
    for (auto button : {Qt::RightButton, Qt::MiddleButton}) {
        auto* sustain = slider("sFS");
        QTest::mouseClick(sustain, button, {}, QPoint(sustain->width() / 2, sustain->height() - 3));
        auto* volume = slider("sVolume");
        QTest::mouseClick(volume, button, {}, QPoint(3, volume->height() / 2));
        EXPECT_EQ(rig.take(), (Messages{{CC, 19, 87}, {CC, 41, 70}})) << "button " << button;
    }
    EXPECT_EQ(rig.panel.slider("sFS").Value(), 40);
    EXPECT_EQ(rig.panel.slider("sVolume").Value(), 70);
}

TEST_F(WidgetTest, FocusStartsOnEndeAndGivingASliderTheFocusSendsNothing) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), window.widget("kEnde"));
    for (const char* name : {"sA", "sDetune2", "sResonance"})
        slider(name)->setFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(rig.take().empty());
}

TEST_F(WidgetTest, CheckBoxShowsItsStateAndAClickSetsOneOrZero) {
    auto* square = widget<QCheckBox>("cSquare1");
    rig.panel.checkBox("cSquare1").setValue(2);
    EXPECT_EQ(square->checkState(), Qt::PartiallyChecked);
    rig.take();
    QTest::mouseClick(square, Qt::LeftButton, {}, QPoint(6, square->height() / 2));
    EXPECT_EQ(rig.panel.checkBox("cSquare1").Value(), 1);
    EXPECT_EQ(square->checkState(), Qt::Checked);
    QTest::keyClick(square, Qt::Key_Space);
    EXPECT_EQ(rig.panel.checkBox("cSquare1").Value(), 0);
    EXPECT_EQ(rig.take(), (Messages{{CC, 37, 4}, {CC, 37, 0}}));
}

TEST_F(WidgetTest, OptionButtonsExcludeOneAnother) {
    auto* run = window.widget("oRun");
    QTest::mouseClick(run, Qt::LeftButton, {}, QPoint(6, run->height() / 2));
    EXPECT_TRUE(rig.panel.option("oRun").Value());
    EXPECT_FALSE(rig.panel.option("oIdle").Value());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(window.widget("oIdle"))->isChecked());
}

TEST_F(WidgetTest, KeysTakeAnyMouseButtonAndBlackKeysLieAboveWhiteKeys) {
    std::vector<std::string> events;
    auto& keys = rig.panel.buttonArray("kKey");
    keys.MouseDown = [&](int i, int b) { events.push_back("down " + std::to_string(i) + " " + std::to_string(b)); };
    keys.MouseUp = [&](int i, int b) { events.push_back("up " + std::to_string(i) + " " + std::to_string(b)); };

    // Where C sharp overlaps C, the black key takes the mouse.
    PianoKeyboard* board = window.keyboard();
    auto keyAt = [&](QPoint inWindow) { return board->keyAt(board->mapFrom(&window, inWindow)); };
    const QRect black = ToPixels(PlaceInWindow("kKey(1001)"));
    EXPECT_EQ(keyAt({black.left() + 2, black.top() + 5}), 1001);
    const QRect white = ToPixels(PlaceInWindow("kKey(1000)"));
    EXPECT_EQ(keyAt({white.left() + 2, white.bottom() - 3}), 1000);

    KeyOf(window, 1000).click(Qt::RightButton);
    KeyOf(window, 1001).click(Qt::MiddleButton);
    board->setCurrentKey(1002);
    QTest::keyClick(board, Qt::Key_Space);
    EXPECT_EQ(events, (std::vector<std::string>{"down 1000 2", "up 1000 2", "down 1001 4", "up 1001 4"}));
}

// A popup or another window takes the mouse from a key that is down, and the key's own release
// never comes: the key is released then, as a release of the mouse would, and the button's
// later release where the taker was ends nothing.
TEST_F(WidgetTest, AKeyWhoseMouseIsTakenAwayIsReleased) {
    PanelMenu menu{window, {}};
    menu.install();
    const KeyHandle key = KeyOf(window, 1000);
    for (const int hold : {0, 1}) {
        rig.panel.checkBox("cHold").setValue(hold);
        for (const auto& taker : mouseTakers()) {
            key.press();
            taker.take(key.board);
            QCoreApplication::processEvents();
            const Messages released = hold ? Messages{{144, 48, 64}} : Messages{{144, 48, 64}, {128, 48, 64}};
            EXPECT_EQ(rig.take(), released) << taker.name << ", hold " << hold;

            ASSERT_TRUE(GiveBackTheKeys(window));
            key.release();
            EXPECT_TRUE(rig.take().empty()) << taker.name << ", hold " << hold;
        }
    }
    rig.panel.checkBox("cHold").setValue(0);
    key.click();
    EXPECT_EQ(rig.take(), (Messages{{144, 48, 64}, {128, 48, 64}}));
}

// "Output Volume" and "Filter S" send on the mouse's release. A popup or another window takes the
// mouse mid-drag and the release never comes: losing the mouse is the release, so the
// synthesizer gets the value the panel shows, once; the button's later release sends nothing.
TEST_F(WidgetTest, AClickOnlySliderWhoseMouseIsTakenMidDragSendsWhatItShows) {
    PanelMenu menu{window, {}};
    menu.install();
    struct Sent {
        const char* slider;
        int controller;
        bool inverted;
    };
    for (const Sent sent : {Sent{"sVolume", 41, false}, Sent{"sFS", 19, true}}) {
        for (const auto& taker : mouseTakers()) {
            rig.panel.slider(sent.slider).setValue(0);
            rig.take();
            auto* w = slider(sent.slider);
            const bool vertical = w->orientation() == Qt::Vertical;
            const QPoint thumb = vertical ? QPoint(w->width() / 2, 4) : QPoint(4, w->height() / 2);
            QTest::mousePress(w, Qt::LeftButton, {}, thumb);
            QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
            const int shown = rig.panel.slider(sent.slider).Value();
            EXPECT_GT(shown, 0) << sent.slider << ": the drag moved the thumb";
            EXPECT_TRUE(rig.take().empty()) << sent.slider << ": nothing before the release";

            taker.take(w);
            QCoreApplication::processEvents();
            const int value = sent.inverted ? 127 - shown : shown;
            EXPECT_EQ(rig.take(), (Messages{{CC, sent.controller, value}})) << sent.slider << ", " << taker.name;
            EXPECT_FALSE(w->isSliderDown()) << sent.slider << ", " << taker.name;

            ASSERT_TRUE(GiveBackTheKeys(window));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed menu goes
            QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
            EXPECT_TRUE(rig.take().empty()) << sent.slider << ", " << taker.name;
            EXPECT_EQ(rig.panel.slider(sent.slider).Value(), shown) << sent.slider << ", " << taker.name;
        }
        // A click that is not cut short sends once, as before.
        auto* w = slider(sent.slider);
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(w->width() / 2, w->height() / 2));
        EXPECT_EQ(rig.take().size(), 1u) << sent.slider;
    }
}

TEST_F(WidgetTest, WindowHasItsCaptionAndFixedClientArea) {
    EXPECT_EQ(window.windowTitle(), "Tambrel controller");
    EXPECT_EQ(window.size(), QSize(745, 446));
    EXPECT_EQ(MemoryButtonOf(window, "kMemLoad(9)").placeInGroup(window), QRect(40, 44, 25, 17));
    EXPECT_EQ(window.widget("Frame20")->geometry(), QRect(4, 8, 117, 321));
}

// Each control tells a screen reader its groups and caption; a slider's tip shows what it sends.
TEST_F(WidgetTest, ControlsHaveAccessibleNamesAndSlidersShowWhatTheySend) {
    rig.panel.slider("sA").setValue(8);
    rig.panel.slider("sDetune2").setValue(64);
    rig.panel.slider("sCutoff").setValue(8192);
    const std::pair<const char*, const char*> names[] = {
        {"sA", "Global, VCA Envelope, A"},
        {"sR3", "Oscillator 3, VCA Envelope, R"},
        {"sFS", "Filter, Filter Envelope, S"},
        {"sDetune2", "Oscillator 2, Detune"},
        {"sVolume", "Global, Output Volume"},
        {"sSeqSpeed", "Sequencer, Speed"},
        {"cSaw1", "Oscillator 1, Waveform, Saw"},
        {"cReverse", "Filter, Depth, Inverse CV"},
        {"cHold", "Global, Note Hold"},
        {"tNoteOffset", "Global, Note Offset"},
        {"oRun", "Sequencer, Run"},
        {"lStep", "Sequencer, Step, 1"},
        {"kMemLoad(9)", "Memory, Recall, 9"},
        {"kMemStore(20)", "Memory, Store, 20"},
        {"kKey(1000)", "Key 1"},
        {"kKey(1072)", "Key 73"},
        {"kKey(0)", "Rest key"},
        {"Command1", "Randomize"},
        {"kEnde", "Ende"},
    };
    for (const auto& [name, spoken] : names) {
        // The keys lie in the keyboard and the memory buttons in a widget of their own, each a
        // button of its own to a screen reader.
        const auto& row = LayoutOf(name);
        const QString said = row.array == "kKey" ? KeyOf(window, row.index).accessibleName()
                             : window.widget(name) == window.memoryButtons()
                                 ? MemoryButtonOf(window, name).accessibleName()
                                 : window.widget(name)->accessibleName();
        EXPECT_EQ(said.toStdString(), spoken) << name;
    }
    const std::pair<const char*, const char*> tips[] = {
        {"sA", "A 119"},  {"sA2", "A 119"},           {"sDetune2", "Detune 64"},
        {"sFA", "A 126"}, {"sCutoff", "Cutoff 8192"}, {"sSeqSpeed", "Speed 5"},
    };
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(window.widget(name)->toolTip().toStdString(), tip) << name;
    QTest::keyClick(slider("sA"), Qt::Key_Down);
    EXPECT_EQ(window.widget("sA")->toolTip(), "A 118");
    EXPECT_EQ(window.widget("sA1")->toolTip(), "A 118");
}

// The tab key runs from "Ende" through the groups left to right, each from top to bottom.
TEST_F(WidgetTest, TabOrderRunsFromEndeThroughTheGroups) {
    std::vector<std::string> order;
    QWidget* w = window.widget("kEnde");
    for (int i = 0; i < 300 && (order.empty() || w != window.widget("kEnde")); ++i) {
        order.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&window))
            w = w->nextInFocusChain();
    }
    auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_EQ(order.front(), "kEnde");
    EXPECT_EQ(order[1], "sA");
    EXPECT_LT(at("sR"), at("sVolume"));
    EXPECT_LT(at("cNoise"), at("tNoteOffset"));
    EXPECT_LT(at("cHold"), at("sA1"));
    EXPECT_LT(at("cNoise1"), at("sA2"));
    EXPECT_LT(at("cNoise3"), at("sFA"));
    // The memory buttons are Tab stops of their own within their widget (their own test follows
    // them one by one).
    EXPECT_LT(at("cBP"), at("MemoryButtons"));
    EXPECT_EQ(at("MemoryButtons") + 1, at("oLearn"));
    EXPECT_LT(at("sSeqSpeed"), at("Command1"));
    EXPECT_EQ(order.back(), "Command1");
}

// The window may go before the panel it shows: the controls then reach no widget.
TEST(WidgetLifetime, AWindowThatGoesFirstIsNoLongerReachedByItsControls) {
    Rig rig;
    auto window = std::make_unique<PanelWindow>(rig.panel);
    window.reset();
    rig.panel.slider("sA").setValue(64);
    rig.panel.checkBox("cTri").setValue(1);
    rig.panel.textBox("tNoteOffset").setText("60");
    rig.panel.option("oRun").select();
    rig.panel.label("lStep").setCaption("2");
    EXPECT_EQ(rig.panel.slider("sA3").Value(), 64);
}

// The step display draws each caption once and then shows the picture: it must look exactly as a
// plain label does, for a caption met again too.
TEST_F(WidgetTest, TheStepDisplayLooksLikeAPlainLabelForEveryStep) {
    auto* step = widget<QLabel>("lStep");
    ASSERT_NE(dynamic_cast<CaptionLabel*>(step), nullptr);
    QLabel plain(step->parentWidget());
    plain.setGeometry(step->geometry());
    plain.setAutoFillBackground(true);
    for (const char* caption : {"1", "2", "1", "8"}) {
        rig.panel.label("lStep").setCaption(caption);
        plain.setText(caption);
        EXPECT_EQ(step->grab().toImage(), plain.grab().toImage()) << caption;
    }
}

} // namespace
} // namespace tambrel::testing
