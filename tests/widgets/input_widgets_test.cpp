/*
 * Drives the MIDI input's menus and tooltips through a real window over a fake input system, then
 * stores the input's settings and reads them back. In the fixture, bytes from the fake system go
 * through a receiver into a queue, from which InputControl takes them to learn a controller or
 * move a control. The menus call back into that same InputControl, so a test triggers an entry and
 * then checks the routing. The settings test needs no window and keeps its configuration in a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "app/InputControl.h"
#include "app/InputSettings.h"
#include "support/FakeInputSystem.h"
#include "support/FakePortSystem.h"
#include "support/MidiBytes.h"
#include "support/Rig.h"
#include "window/InputActions.h"
#include "window/PanelMenu.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {
namespace {

// The status of a Control Change on the first MIDI channel, B0 in hexadecimal.
constexpr int CC = 176;

// The text has to match exactly, with any doubled ampersand and any "(absent)" in it. Gives the
// first match, or null when there is none.
QAction* ActionNamed(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

// One text for each entry but the separators, with its state appended: a checked entry that is
// disabled ends in " [x] (off)".
QStringList TextsOf(QMenu& menu) {
    QStringList texts;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) texts << a->text() + (a->isChecked() ? " [x]" : "") + (a->isEnabled() ? "" : " (off)");
    return texts;
}

// The window with the MIDI input's menus and tips, over the panel with a fake input.
class InputWidgetTest : public ::testing::Test {
protected:
    // The port lists are set before anything asks for them, and the record is emptied last, so
    // that a test starts with no messages of the setup in it.
    void SetUp() override {
        system.lists = {NoAlsa(), Jack({"keys:out", "pads & more:out"})};
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        menu.install();
        actions.install();
        rig.take();
    }
    // A popup left open would keep the mouse and keys from the next test's window. Closing one can
    // bring up another below it as the active popup, hence the loop.
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::processEvents();
    }
    // Chooses on the port itself, past the menu's callbacks, so `chosen` records nothing here. The
    // choice has to be made before start().
    void open(const char* port) {
        inputPort.choose(OutputChoice::FromText(port));
        input.start();
    }
    // Two steps: the fake system hands the bytes over, then received() has the control act on them
    // before this returns.
    void play(const std::string& hex) {
        system.play(HexBytes(hex));
        input.received();
    }
    // A right-button click as the window system delivers it, on a control; a menu that is up
    // goes first, as a click elsewhere would close it.
    void rightClick(const char* control) {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QWidget* w = window.widget(control);
        // The click goes to the native window, in window coordinates, so that Qt finds the widget
        // and makes the context menu event itself. A click sent straight to the widget would bring
        // no such event.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, w->mapTo(&window, w->rect().center()));
        QCoreApplication::processEvents();
    }
    QString tipOver(const char* control) {
        QWidget* w = window.widget(control);
        // Sending the help event directly spares the wait for the hover delay; the text read
        // afterwards is that of the tip now showing.
        QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &help);
        return QToolTip::text();
    }

    // The order of these members matters: each one is built on references to those above it, and
    // they are destroyed in reverse, so the menus go before the control and the window they use.
    Rig rig;
    PanelWindow window{rig.panel};
    InputQueue queue;
    InputReceiver receiver{queue};
    FakeInputSystem system{receiver};
    InputPort inputPort{system};
    InputControl input{rig.tambrel, inputPort, queue};
    // The names picked through the menu, in order, with "None" for the entry that chooses no port.
    std::vector<std::string> chosen;
    int rescans = 0;
    // Choices are recorded and then passed on to `input`, so the menu shows their real effect on
    // its next opening; Rescan is just counted.
    InputActions actions{window,
                         input.routing(),
                         {
                             .ports = [this] { return inputPort.ports(); },
                             .current = [this] { return inputPort.current(); },
                             .state = [this] { return inputPort.state(); },
                             .choose = [this](const PortRef& p) { chosen.push_back(p.name), input.choose(p); },
                             .chooseNone = [this] { chosen.push_back("None"), input.chooseNone(); },
                             .rescan = [this] { ++rescans; },
                             .learn = [this](const std::string& control) { input.learn(control); },
                             .cancelLearn = [this] { input.cancelLearn(); },
                             .forget = [this](const std::string& control) { input.forget(control); },
                             .setControllersJump = [this](bool jump) { input.setControllersJump(jump); },
                             .setProgramChangeRecalls = [this](bool on) { input.setProgramChangeRecalls(on); },
                         }};
    // Of the panel menu's callbacks just `inputs` is given, as the submenu it fills is the one
    // under test.
    PanelMenu menu{window,
                   {.ports = {},
                    .current = {},
                    .choosePort = {},
                    .rescan = {},
                    .panic = {},
                    .showMonitor = {},
                    .more = {},
                    .design = {},
                    .inputs = [this](QMenu& inputs) { actions.fill(inputs); }}};
};

TEST_F(InputWidgetTest, TheInputSubmenuOffersNoneThePortsRescanAndTheTwoChoices) {
    QMenu* panel = menu.popup({700, 400});
    QAction* inputs = ActionNamed(*panel, PanelMenu::kInputMenu);
    ASSERT_TRUE(inputs && inputs->menu());
    EXPECT_EQ(panel->actions().indexOf(inputs), panel->actions().indexOf(ActionNamed(*panel, "MIDI output")) + 1);
    // In a Qt menu text a single ampersand marks the shortcut letter, so the port "pads &
    // more:out" is listed with two.
    EXPECT_EQ(TextsOf(*inputs->menu()), (QStringList{"None [x]", "keys:out", "pads && more:out", "Rescan",
                                                     "Controllers jump", "Program Change recalls memories [x]"}));
    ActionNamed(*inputs->menu(), "pads && more:out")->trigger();
    ActionNamed(*inputs->menu(), "Rescan")->trigger();
    ActionNamed(*inputs->menu(), "Controllers jump")->trigger();
    ActionNamed(*inputs->menu(), "Program Change recalls memories")->trigger();
    // The callback gets the port's own name, with its single ampersand, not the text of the entry.
    EXPECT_EQ(chosen, std::vector<std::string>{"pads & more:out"});
    EXPECT_EQ(rescans, 1);
    // Each of the two entries toggles: the first was unchecked and is now on, the second was
    // checked and is now off.
    EXPECT_TRUE(input.routing().controllersJump());
    EXPECT_FALSE(input.routing().programChangeRecalls());
    panel->close();

    // Open now, then lost: the port waited for shows as chosen.
    input.portsChanged({NoAlsa(), Jack({"keys:out"})});
    panel = menu.popup({700, 400});
    EXPECT_EQ(TextsOf(*ActionNamed(*panel, PanelMenu::kInputMenu)->menu()),
              (QStringList{"None", "keys:out", "pads && more:out (absent) [x] (off)", "Rescan", "Controllers jump [x]",
                           "Program Change recalls memories"}));
    // The absent port's entry is disabled, but "None" still ends the wait for it.
    ActionNamed(*ActionNamed(*panel, PanelMenu::kInputMenu)->menu(), "None")->trigger();
    EXPECT_EQ(inputPort.state().status, InputStatus::None);
}

TEST_F(InputWidgetTest, AControlsOwnMenuLearnsAndForgetsItsControllerAfterTheSlidersClick) {
    rightClick("sResonance");
    ASSERT_TRUE(actions.menu() && actions.menu()->isVisible());
    EXPECT_EQ(TextsOf(*actions.menu()), QStringList{"Learn MIDI controller (off)"}); // no input: nothing to learn
    actions.menu()->close();

    open("keys:out");
    rightClick("sVolume");
    // The release is the slider's Click, which sends its value, before its menu comes up.
    EXPECT_EQ(rig.take(), (Messages{{CC, 41, 0}}));
    ASSERT_TRUE(actions.menu() && actions.menu()->isVisible());
    ActionNamed(*actions.menu(), "Learn MIDI controller")->trigger();
    EXPECT_EQ(input.routing().learning(), "sVolume");
    // 4A in hexadecimal is 74: the first controller that moves while "sVolume" is learning becomes
    // its controller, even at value 0.
    play("B0 4A 00");
    EXPECT_EQ(input.routing().controllerOf("sVolume"), MidiController::ControlChange(74));

    rightClick("cLP");
    ASSERT_TRUE(actions.menu() && actions.menu()->isVisible());
    ActionNamed(*actions.menu(), "Learn MIDI controller")->trigger();
    // The second menu is opened while the box still waits for a controller, so its entry is
    // checked and triggering it cancels.
    rightClick("cLP");
    EXPECT_EQ(TextsOf(*actions.menu()), QStringList{"Learn MIDI controller [x]"}); // waiting: again ends it
    ActionNamed(*actions.menu(), "Learn MIDI controller")->trigger();
    EXPECT_FALSE(input.learning());

    rightClick("sVolume");
    // With a controller bound, the menu gains an entry that names it, and learning another stays
    // possible.
    EXPECT_EQ(TextsOf(*actions.menu()), (QStringList{"Learn MIDI controller", "Forget MIDI controller (CC 74)"}));
    ActionNamed(*actions.menu(), "Forget MIDI controller (CC 74)")->trigger();
    EXPECT_EQ(input.routing().controllerOf("sVolume"), std::nullopt);
}

TEST_F(InputWidgetTest, ATipNamesTheControlsControllerAndWhereItPicksUp) {
    open("keys:out");
    EXPECT_EQ(tipOver("sResonance"), "Resonance 0");
    input.learn("sResonance");
    EXPECT_EQ(tipOver("sResonance"), "Resonance 0\nmove a MIDI controller to learn it (Esc ends)");
    // The controller is learned at value 0. The slider then moves to 98 without it, so the tip
    // tells where the two meet again.
    play("B0 4A 00");
    rig.panel.slider("sResonance").setValue(98);
    EXPECT_EQ(tipOver("sResonance"), "Resonance 98\nCC 74 picks up at 98");
    // 61 in hexadecimal is 97, one short of 98. That is near enough to pick up: the slider follows
    // to 97 and the tip drops the hint.
    play("B0 4A 61");
    EXPECT_EQ(tipOver("sResonance"), "Resonance 97\nCC 74");
    input.learn("cLP");
    play("B0 50 00");
    // 50 in hexadecimal is 80. A box has no value line in its tip, and its controller, last at 0,
    // has to reach the upper half of 0 to 127.
    EXPECT_EQ(tipOver("cLP"), "CC 80 picks up at 64 or more");
}

TEST(InputSettings, TheInputTheBindingsAndTheChoicesReadBackAsTheyWereAndDamageMeansNone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Kept as an optional, so that a variable that was not set can be told from an empty one and
    // unset again at the end.
    const std::optional<QByteArray> configHome =
        qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME")) : std::nullopt;
    // On Linux QSettings looks here for the user's configuration, so the test neither reads nor
    // changes the real one.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    {
        // The first control lives in a block of its own: when the second is built the first is
        // gone, and what the second knows can come from the settings alone.
        Rig rig;
        InputQueue queue;
        InputReceiver receiver{queue};
        FakeInputSystem system{receiver};
        InputPort port{system};
        InputControl first{rig.tambrel, port, queue};
        TakeRememberedRouting(first);
        EXPECT_TRUE(RememberedInput().empty());
        EXPECT_TRUE(first.routing().bindings().empty());
        EXPECT_FALSE(first.routing().controllersJump());
        EXPECT_TRUE(first.routing().programChangeRecalls());

        RememberInput("keys:out");
        // All these values differ from the defaults checked above, so defaults could not pass for
        // values read back.
        first.setBindings({{"sCutoff", MidiController::ControlChange(1)}, {"oRun", MidiController::PitchBend()}});
        first.setControllersJump(true);
        first.setProgramChangeRecalls(false);
        RememberRouting(first.routing());
    }
    Rig rig;
    InputQueue queue;
    InputReceiver receiver{queue};
    FakeInputSystem system{receiver};
    InputPort port{system};
    InputControl next{rig.tambrel, port, queue};
    TakeRememberedRouting(next);
    EXPECT_EQ(RememberedInput().name, "keys:out");
    EXPECT_EQ(next.routing().bindings(), (std::vector<Binding>{{"sCutoff", MidiController::ControlChange(1)},
                                                               {"oRun", MidiController::PitchBend()}}));
    EXPECT_TRUE(next.routing().controllersJump());
    EXPECT_FALSE(next.routing().programChangeRecalls());

    // Entries that name no control, no controller or a channel mode message are passed over.
    QSettings(dir.path() + "/Tambrel/Tambrel controller.ini", QSettings::IniFormat)
        .setValue("input/bindings", QStringList{"sBogus=CC 3", "sResonance=CC 200", "sDetune2=CC 123", "=CC 4",
                                                "sFDepth", "sVolume = CC 7"});
    // The QSettings above was a temporary, so its entry is written by now. Controllers end at 127
    // and 120 to 127 are channel mode messages, which rules out 200 and 123. Just "sVolume = CC 7"
    // is left, spaces and all, and it replaces the two bindings held before.
    TakeRememberedRouting(next);
    EXPECT_EQ(next.routing().bindings(), (std::vector<Binding>{{"sVolume", MidiController::ControlChange(7)}}));
    configHome ? qputenv("XDG_CONFIG_HOME", *configHome) : qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace tambrel::testing
