#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "app/KeySettings.h"

#include "midi/Panic.h"
#include "sound/ControllerMap.h"
#include "sound/MessageMeaning.h"
#include "support/Keys.h"
#include "support/Rig.h"
#include "support/WindowBack.h"
#include "window/DormantAccessibility.h"
#include "window/KeyboardView.h"
#include "window/Messages.h"
#include "window/MonitorWindow.h"
#include "window/PanelMenu.h"
#include "window/PanelSize.h"
#include "window/PanelWindow.h"
#include "window/WindowPlace.h"

namespace tambrel::testing {
namespace {

// The statuses of Note On and Note Off on the first MIDI channel, 90 and 80 in hexadecimal.
constexpr int On = 144;
constexpr int Off = 128;

// Holds the window with the computer keys already playing; a test reads the effect of a key from
// the port's record.
class KeyboardWidgetTest : public ::testing::Test {
protected:
    // Tests start with the window active, the focus on a known button and an empty record; focus
    // changes would not be reliable in a window that is not active.
    void SetUp() override {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.widget("kEnde")->setFocus();
        rig.take();
    }
    // The widget of the panel that has the keys, or would have them when the window is active.
    QWidget* focused() { return window.focusWidget(); }
    // `keyOffset` runs from 0 to 72, from the lowest key to the highest; the rest key is not among
    // them.
    KeyHandle key(int keyOffset) { return KeyOf(window, kLowestKeyIndex + keyOffset); }
    // The colour in the middle of a key's lower part, as it is drawn now.
    QColor colourOf(int keyOffset) {
        // Three quarters down, a white key is clear of the black keys beside it, and a black key
        // still shows its own body.
        const QImage image = key(keyOffset).grab();
        return image.pixelColor(image.width() / 2, image.height() * 3 / 4);
    }
    // A key event as the window system delivers it, to the widget with the focus.
    void keyEvent(QEvent::Type type, Qt::Key k, bool autoRepeat = false, Qt::KeyboardModifiers mods = {}) {
        // For letters, digits, minus and equals the Qt key code is the character's own code, so
        // the event's text can be made from it.
        QKeyEvent event(type, k, mods, QString(QChar(k).toLower()), autoRepeat);
        QApplication::sendEvent(focused(), &event);
    }
    void tap(Qt::Key k) {
        keyEvent(QEvent::KeyPress, k);
        keyEvent(QEvent::KeyRelease, k);
    }

    Rig rig;
    // The function gives the window the value a control sends, which can differ from its position:
    // "sA" at 8 sends 119.
    PanelWindow window{rig.panel, [this](std::string_view control) { return SentValueOf(rig.panel, control); }};
    // Starts as true, so that a false seen later must have come from the view's callback.
    bool remembered = true;
    KeyboardView view{window, rig.panel, rig.tambrel.keyboard, true, [this](bool on) { remembered = on; }};
};

TEST_F(KeyboardWidgetTest, BlackKeysAreDrawnDarkWhiteKeysLightAndSoundingKeysMarked) {
    const QColor white = colourOf(0);
    const QColor black = colourOf(1);
    // Lightness runs from 0 to 255; the wide margins leave room for shading.
    EXPECT_GT(white.lightness(), 200);
    EXPECT_LT(black.lightness(), 60);
    // The rest key keeps its caption and the look of a plain button.
    const KeyHandle rest = KeyOf(window, kRestKeyIndex);
    QPushButton plain(QStringLiteral("0"), &window);
    // The plain button gets the rest key's exact place and size, so that the two images can be
    // compared pixel by pixel.
    plain.setGeometry(rest.rect().translated(rest.board->pos()));
    plain.show();
    // RGB32 has no transparency, so a difference in alpha alone does not count.
    EXPECT_EQ(rest.grab().convertToFormat(QImage::Format_RGB32),
              plain.grab().toImage().convertToFormat(QImage::Format_RGB32));

    // A note left on by Note Hold stays marked after its release, until Panic.
    rig.panel.checkBox("cHold").setValue(1);
    key(12).click();
    key(13).click();
    EXPECT_NE(colourOf(12), white);
    EXPECT_NE(colourOf(13), black);
    // The white key next to the two held notes shows that the mark does not spread.
    EXPECT_EQ(colourOf(14), white);

    // The mark follows the note number: note 60 is on the key that gives it now.
    rig.panel.textBox("tNoteOffset").setText("36");
    // With the default offset, note 60 was 48 + key 12; now it is 36 + key 24, so the mark moves
    // although nothing new was played.
    EXPECT_TRUE(key(24).markedSounding());
    EXPECT_FALSE(key(12).markedSounding());
    EXPECT_NE(colourOf(24), white);

    Panic(rig.tambrel.midi);
    EXPECT_EQ(colourOf(24), white);
    // Key 25 gives note 61 now, the one that key 13 left on, so both held notes are seen to end.
    EXPECT_EQ(colourOf(25), black);
}

// A note that begins or ends, and the frame that the keys of the keyboard move, repaint only the
// keys they change, each from a picture of its look: what the screen shows then must be what a
// whole repaint draws, for white keys under black ones, black keys over white ones, the ends and
// the rest key, at 100 and 150 %.
TEST_F(KeyboardWidgetTest, APartialRepaintShowsWhatAWholeRepaintDraws) {
    PanelSize size(window, 100);
    const auto back = qScopeGuard([&] { size.setSize(100); });
    PianoKeyboard* board = window.keyboard();
    auto expectScreenIsWhole = [&](const char* what, int index) {
        QCoreApplication::processEvents(); // the repaint that the change asked for
        const QImage shown = window.screen()
                                 ->grabWindow(window.winId())
                                 .toImage()
                                 .copy(board->geometry())
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size());
        // The gap between the piano keys and the rest key is the window's.
        for (const QRect& part : board->mask())
            EXPECT_EQ(shown.copy(part), whole.copy(part)) << what << ' ' << index << " at " << size.size() << " %";
    };
    const int keys[] = {kLowestKeyIndex,     kLowestKeyIndex + 1,  kLowestKeyIndex + 2, kLowestKeyIndex + 4,
                        kLowestKeyIndex + 5, kLowestKeyIndex + 72, kRestKeyIndex};
    for (const int percent : {100, 150}) {
        size.setSize(percent);
        QCoreApplication::processEvents();
        for (const int index : keys) {
            KeyOf(window, index).press();
            expectScreenIsWhole("pressed", index);
            KeyOf(window, index).release();
            expectScreenIsWhole("released", index);
        }
        // A step's notes: one ends as the next begins, far apart.
        rig.tambrel.midi.MidiSend(On, 60, 100);
        expectScreenIsWhole("note on", 60);
        rig.tambrel.midi.MidiSend(Off, 60, 100);
        rig.tambrel.midi.MidiSend(On, 83, 100);
        expectScreenIsWhole("next note", 83);
        rig.tambrel.midi.MidiSend(Off, 83, 100);
        expectScreenIsWhole("note off", 83);
        // The frame of the key the arrows move among.
        board->setFocus();
        for (const Qt::Key k : {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_End, Qt::Key_Left}) {
            QTest::keyClick(board, k);
            expectScreenIsWhole("frame moved", board->currentKey());
        }
        // Each look is a picture of its own: the frame goes when the focus does.
        const QImage framed = KeyOf(window, board->currentKey()).grab();
        window.widget("kEnde")->setFocus();
        expectScreenIsWhole("focus left", board->currentKey());
        EXPECT_NE(KeyOf(window, board->currentKey()).grab(), framed);
    }
}

TEST_F(KeyboardWidgetTest, KeysAndTheNoteOffsetBoxNameTheirNotes) {
    // Octaves are counted so that note 60 is C4: 60 / 12 - 1 = 4, and 120 gives 9.
    const std::pair<int, const char*> names[] = {{12, "C4 (60)"}, {13, "C#4 (61)"}, {0, "C3 (48)"}, {72, "C9 (120)"}};
    for (const auto& [offset, name] : names)
        EXPECT_EQ(key(offset).accessibleName().toStdString(), name);
    EXPECT_EQ(key(24).toolTip(), "C5 (72)\nComputer key Z");
    EXPECT_EQ(key(0).toolTip(), "C3 (48)");
    EXPECT_EQ(window.widget("tNoteOffset")->toolTip(), "The keys play C3 (48) to C9 (120)");

    rig.panel.textBox("tNoteOffset").setText("60");
    EXPECT_EQ(key(12).accessibleName(), "C5 (72)");
    // 60 + 72 = 132, above the highest MIDI note, 127. The keys for 128 to 132 are the 5 that the
    // box's tip counts.
    EXPECT_EQ(key(72).toolTip(), "off the MIDI range (132)");
    EXPECT_EQ(window.widget("tNoteOffset")->toolTip(),
              "The keys play C4 (60) to G9 (127); the highest 5 keys off the MIDI range");
}

TEST_F(KeyboardWidgetTest, TheComputerKeyboardPlaysWhereverTheFocusIsButInTheNoteOffsetBox) {
    for (const char* control : {"kEnde", "sA", "kKey(1000)", "cHold"}) {
        window.widget(control)->setFocus();
        tap(Qt::Key_Z);
        tap(Qt::Key_2);
        // Z is key 24, 48 + 24 = 72; the digit 2 is key 37, the black key just above Q's 84.
        EXPECT_EQ(rig.take(), (Messages{{On, 72, 64}, {Off, 72, 64}, {On, 85, 64}, {Off, 85, 64}})) << control;
    }
    // Held, a key repeats without playing again.
    keyEvent(QEvent::KeyPress, Qt::Key_Q);
    // An auto-repeat comes as a release and a press that both carry the repeat flag. Taking this
    // release for a real one would end the note early and start it again.
    keyEvent(QEvent::KeyRelease, Qt::Key_Q, true);
    keyEvent(QEvent::KeyPress, Qt::Key_Q, true);
    keyEvent(QEvent::KeyRelease, Qt::Key_Q);
    EXPECT_EQ(rig.take(), (Messages{{On, 84, 64}, {Off, 84, 64}}));
    // The octave keys move the rows, and the marks under the keyboard follow.
    const QRect bar = view.inPlayBar()->geometry();
    tap(Qt::Key_Minus);
    tap(Qt::Key_Z);
    EXPECT_EQ(rig.take(), (Messages{{On, 60, 64}, {Off, 60, 64}}));
    // An octave has seven white keys of 16 pixels each, so the bar moves 112 pixels to the left.
    EXPECT_EQ(view.inPlayBar()->geometry(), bar.translated(-7 * 16, 0));
    EXPECT_EQ(key(12).toolTip(), "C4 (60)\nComputer key Z");
    // Puts the rows back up an octave; the notes expected at the end of this test count on it.
    tap(Qt::Key_Equal);

    // Ctrl, Alt and Meta keep their keys, Tab its move.
    keyEvent(QEvent::KeyPress, Qt::Key_Z, false, Qt::ControlModifier);
    keyEvent(QEvent::KeyPress, Qt::Key_X, false, Qt::AltModifier);
    EXPECT_TRUE(rig.take().empty());
    window.widget("kEnde")->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), window.widget("sA"));

    // The Note Offset box keeps its letters and digits.
    auto* box = qobject_cast<QLineEdit*>(window.widget("tNoteOffset"));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "60");
    EXPECT_EQ(rig.panel.textBox("tNoteOffset").Text(), "60");
    // Typing 60 changes the offset but plays nothing, though both digits could be note keys
    // elsewhere.
    EXPECT_TRUE(rig.take().empty());
    // A key that went down elsewhere is released there.
    window.widget("kEnde")->setFocus();
    keyEvent(QEvent::KeyPress, Qt::Key_Z);
    box->setFocus();
    keyEvent(QEvent::KeyRelease, Qt::Key_Z);
    // The offset is 60 now, so Z is 60 + 24 = 84. The release went to the box, yet the note still
    // ends.
    EXPECT_EQ(rig.take(), (Messages{{On, 84, 64}, {Off, 84, 64}}));
}

TEST_F(KeyboardWidgetTest, ComputerKeysThatAreDownAreReleasedWhenThePanelStopsGettingTheKeys) {
    // No callbacks are given: the menu just has to come up and take the keys.
    PanelMenu menu{window, {}};
    menu.install();
    // A way for the panel to lose the keys, with the name that a failure prints.
    struct Case {
        const char* taker;
        std::function<void()> take;
    };
    const Case cases[] = {
        {"the context menu", [this] { QTest::keyClick(focused(), Qt::Key_Menu); }},
        {"a message window",
         [this] { ShowPanelMessage(QMessageBox::Warning, QStringLiteral("busy"), &window)->activateWindow(); }},
        {"the window hiding", [this] { window.hide(); }},
    };
    for (const auto& c : cases) {
        keyEvent(QEvent::KeyPress, Qt::Key_Z);
        c.take();
        // Popups and window changes reach the panel as events, so these are handled before the
        // record is read.
        QCoreApplication::processEvents();
        // The Note Off is there although no key release has been sent yet.
        EXPECT_EQ(rig.take(), (Messages{{On, 72, 64}, {Off, 72, 64}})) << c.taker;

        // Also shows the window again after the case that hid it, so that the next case starts
        // from the same state.
        ASSERT_TRUE(GiveBackTheKeys(window));
        window.widget("kEnde")->setFocus();
        keyEvent(QEvent::KeyRelease, Qt::Key_Z); // its own key-up, later, ends nothing more
        EXPECT_TRUE(rig.take().empty()) << c.taker;
    }
}

TEST_F(KeyboardWidgetTest, TheMenuTurnsThePlayingOffAndRemembersIt) {
    QMenu menu;
    view.fillMenu(menu);
    // value(0) gives null for an empty menu, which the assertion below then reports.
    QAction* play = menu.actions().value(0);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text(), KeyboardView::kPlayAction);
    EXPECT_TRUE(play->isChecked());
    // Z is still down when the playing is turned off, so turning it off has to end the note as
    // well.
    keyEvent(QEvent::KeyPress, Qt::Key_Z);
    play->trigger();
    EXPECT_FALSE(remembered);
    EXPECT_EQ(rig.take(), (Messages{{On, 72, 64}, {Off, 72, 64}}));
    tap(Qt::Key_Z);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_FALSE(view.inPlayBar()->isVisible());
    // The tip loses its second line, since no computer key plays this key any more.
    EXPECT_EQ(key(24).toolTip(), "C5 (72)");
}

TEST_F(KeyboardWidgetTest, SlidersTellTheValueTheySendAndModeButtonsAreRadioButtons) {
    rig.panel.slider("sA").setValue(8);
    QAccessibleInterface* attack = QAccessible::queryAccessibleInterface(window.widget("sA"));
    ASSERT_NE(attack, nullptr);
    ASSERT_NE(attack->valueInterface(), nullptr);
    // This slider runs against the value it sends: 127 - 8 = 119. Setting 100 through
    // accessibility goes back the same way, to position 27.
    EXPECT_EQ(attack->valueInterface()->currentValue().toInt(), 119);
    EXPECT_EQ(attack->text(QAccessible::Value), "119");
    attack->valueInterface()->setCurrentValue(100);
    EXPECT_EQ(rig.panel.slider("sA").Value(), 27);
    rig.panel.slider("sCutoff").setValue(9000);
    // The cutoff is told as it stands, well above 127, so the reversal is not applied to every
    // slider.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.widget("sCutoff"))->valueInterface()->currentValue(), 9000);

    for (const char* name : {"oLearn", "oIdle", "oRun"}) {
        QAccessibleInterface* option = QAccessible::queryAccessibleInterface(window.widget(name));
        EXPECT_EQ(option->role(), QAccessible::RadioButton) << name;
        EXPECT_EQ(option->state().checked, std::string(name) == "oIdle") << name;
    }
    EXPECT_EQ(window.widget("sA2")->accessibleName(), "Oscillator 2, VCA Envelope, A");
}

// The panel starts with its widgets' interfaces dormant; a screen reader that starts to listen
// (the platform then tells the toolkit so) gets every full interface, the panel's own among them.
TEST(DormantAccessibility, StandInsWhileNobodyListensTheFullInterfacesOnceAssistiveTechnologyDoes) {
    KeepAccessibilityDormant();
    const auto wake = qScopeGuard([] { QAccessible::setActive(true); });
    Rig rig;
    PanelWindow window{rig.panel};
    ASSERT_TRUE(AccessibilityDormant());
    for (const char* name : {"sA", "oIdle", "Command1"}) {
        QAccessibleInterface* standIn = QAccessible::queryAccessibleInterface(window.widget(name));
        ASSERT_NE(standIn, nullptr) << name;
        EXPECT_EQ(standIn->role(), QAccessible::NoRole) << name;
        EXPECT_TRUE(standIn->text(QAccessible::Name).isEmpty()) << name;
    }

    QAccessible::setActive(true);
    EXPECT_FALSE(AccessibilityDormant());
    QAccessibleInterface* attack = QAccessible::queryAccessibleInterface(window.widget("sA"));
    ASSERT_NE(attack->valueInterface(), nullptr);
    EXPECT_EQ(attack->role(), QAccessible::Slider);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.widget("oIdle"))->role(), QAccessible::RadioButton);
    QAccessibleInterface* randomize = QAccessible::queryAccessibleInterface(window.widget("Command1"));
    EXPECT_EQ(randomize->role(), QAccessible::Button);
    EXPECT_EQ(randomize->text(QAccessible::Name), "Randomize");
    // A widget made after the panel woke gets its full interface at once.
    QPushButton later(QStringLiteral("Later"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&later)->role(), QAccessible::Button);
}

TEST(ComputerKeysSetting, OnAtFirstAndRemembered) {
    const QTemporaryDir dir;
    // An empty optional means that the variable was not set, and it is then unset again at the
    // end.
    const auto configHome =
        qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME")) : std::nullopt;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    EXPECT_TRUE(RememberedComputerKeysPlay());
    RememberComputerKeysPlay(false);
    EXPECT_FALSE(RememberedComputerKeysPlay());
    // After a stored false, a true read back must be the stored one and not the default.
    RememberComputerKeysPlay(true);
    EXPECT_TRUE(RememberedComputerKeysPlay());
    configHome ? qputenv("XDG_CONFIG_HOME", *configHome) : qunsetenv("XDG_CONFIG_HOME");
}

TEST(MonitorPlace, BesideThePanelWhereThereIsRoomAndAlwaysOnTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize monitor(560, 400);
    // A panel's place and size, and the top left corner expected for the monitor window.
    struct Case {
        QRect panel;
        QPoint expected;
    };
    // Gap 8, monitor 560 by 400. Right: 700 + 8 = 708, and 708 + 560 still fits in 1280. Left: 700
    // - 8 - 560 = 132. Below: 480 + 8 = 488. Above: 600 - 8 - 400 = 192. Where the monitor would
    // stick out it is pushed back: 1024 - 400 = 624 down, 1280 - 560 = 720 across.
    const Case cases[] = {
        {{0, 0, 700, 480}, {708, 0}},        // right
        {{700, 100, 560, 480}, {132, 100}},  // left
        {{300, 0, 745, 480}, {300, 488}},    // below
        {{300, 600, 745, 424}, {300, 192}},  // above
        {{0, 800, 700, 480}, {708, 624}},    // right, kept on the screen
        {{200, 200, 1000, 700}, {720, 200}}, // no room anywhere: as close to its right as fits
    };
    for (const auto& c : cases) {
        const QPoint at = PlaceBeside(c.panel, monitor, screen, 8);
        EXPECT_EQ(at, c.expected) << c.panel.x() << "," << c.panel.y();
        EXPECT_TRUE(screen.contains(QRect(at, monitor)));
    }
}

TEST(MonitorPlace, EscInTheMonitorIsPanic) {
    MonitorTap tap;
    MonitorWindow monitor(tap, &MessageMeaning, std::chrono::steady_clock::now());
    int panics = 0;
    // Counts the calls, so that an Esc handled twice would fail as well.
    monitor.setPanic([&] { ++panics; });
    QWidget panel;
    panel.resize(745, 446);
    panel.show();
    monitor.open(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&monitor));
    QTest::keyClick(&monitor, Qt::Key_Escape);
    EXPECT_EQ(panics, 1);
    // frameGeometry includes the title bar and borders, so the whole window has to be on the
    // screen, not just its contents.
    EXPECT_TRUE(panel.screen()->availableGeometry().contains(monitor.frameGeometry()));
}

} // namespace
} // namespace tambrel::testing
