/*
 * Tests what surrounds the MIDI output: the panel's context menu, the box with the bank file's
 * path, the message monitor and the remembered port. The menu tests share a fixture whose
 * callbacks read and write plain members, so a choice in the menu shows up as a counter or a list
 * entry. The monitor tests record messages in a tap of fixed size, and the window shows them once
 * refresh() is called. The settings test works on a real file in a temporary configuration folder
 * and restores the environment at its end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "app/Settings.h"
#include "sound/MessageMeaning.h"
#include "support/FakePortSystem.h"
#include "support/Rig.h"
#include "window/Messages.h"
#include "window/MonitorWindow.h"
#include "window/PanelMenu.h"
#include "window/PanelWindow.h"
#include "window/WindowPlace.h"

namespace tambrel::testing {
namespace {

// Compares the raw action text, so an ampersand has to be given doubled, as menus hold it. Returns
// nullptr when no entry matches, and submenus are not searched.
QAction* ActionNamed(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

// The panel window with its context menu over a recording rig.
class PanelMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        menu.install();
        rig.take();
    }
    void TearDown() override {
        // Ours, and the text box's own menu that a right click on it opens.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Lets Qt finish the closing before the members of the fixture are destroyed.
        QCoreApplication::processEvents();
    }
    // A right-button click as the window system delivers it, at a point of the client area.
    void rightClick(QPoint pos) {
        // Aimed at the native window and not at a widget, so that Qt finds the widget under the
        // point itself and follows up with the context menu event. A click sent straight to a
        // widget would bring no such event.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, pos);
        QCoreApplication::processEvents();
    }
    // Maps to the window's coordinates, which rightClick() expects.
    QPoint centreOf(const char* name) {
        QWidget* w = window.widget(name);
        return w->mapTo(&window, w->rect().center());
    }
    // The menu may not exist before it is first opened, hence the null check.
    bool menuShown() const { return menu.menu() && menu.menu()->isVisible(); }

    Rig rig;
    PanelWindow window{rig.panel};
    // Fixed lists in place of the system's ports. The ampersand in the last name is there for the
    // test of menu texts.
    PortLists lists{NoAlsa(), Jack({"e2e:decoy", "e2e:capture", "out & more:capture"})};
    std::vector<PortRef> chosen;
    int panics = 0;
    int rescans = 0;
    PanelMenu menu{window,
                   {
                       .ports = [this] { return lists; },
                       .current =
                           [] {
                               // Refers to the second of the three ports, which the submenu must
                               // show as checked.
                               return std::optional<PortRef>(PortRef{1, 1, "e2e:capture"});
                           },
                       .choosePort = [this](const PortRef& p) { chosen.push_back(p); },
                       .rescan = [this] { ++rescans; },
                       .panic = [this] { ++panics; },
                       .showMonitor = {},
                       .more = [](QMenu& m) { m.addAction(QStringLiteral("Bank file")); },
                   }};
};

TEST_F(PanelMenuTest, RightButtonOnTheBackgroundOrAGroupFrameOpensTheMenu) {
    // Tries bare background first, then a point 12 pixels above the middle of a frame. The menu is
    // closed after each, or the second round could pass on the first one's menu.
    for (QPoint pos : {QPoint(740, 440), centreOf("Frame13") + QPoint(0, -12)}) {
        rightClick(pos);
        ASSERT_TRUE(menuShown()) << pos.x() << "," << pos.y();
        menu.menu()->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(PanelMenuTest, RightButtonOnAControlIsTheControlsNotTheMenus) {
    // One control of each of several kinds. The text box opens a menu of its own, so the check
    // asks for the panel's menu and not for just any popup.
    for (const char* control : {"sA", "kKey(1000)", "cSaw", "kEnde", "tNoteOffset"}) {
        rightClick(centreOf(control));
        EXPECT_FALSE(menuShown()) << control;
    }
}

TEST_F(PanelMenuTest, TheOutputSubmenuListsThePortsWithTheCurrentOneCheckedAndRescan) {
    rightClick({740, 440});
    ASSERT_TRUE(menuShown());
    QAction* outputs = ActionNamed(*menu.menu(), "MIDI output");
    ASSERT_TRUE(outputs && outputs->menu());
    QStringList texts;
    for (QAction* a : outputs->menu()->actions())
        if (!a->isSeparator()) texts << a->text() + (a->isChecked() ? " [x]" : "");
    // Qt takes a single ampersand in a menu text as the mark of a shortcut key; doubled, it is
    // drawn as one. Separators are left out of the comparison.
    EXPECT_EQ(texts, (QStringList{"e2e:decoy", "e2e:capture [x]", "out && more:capture", "Rescan"}));
    ActionNamed(*outputs->menu(), "out && more:capture")->trigger();
    ActionNamed(*outputs->menu(), "Rescan")->trigger();
    // The port handed on carries its real name with the single ampersand, since the doubling is
    // for display.
    EXPECT_EQ(chosen, (std::vector<PortRef>{{1, 2, "out & more:capture"}}));
    EXPECT_EQ(rescans, 1);
    EXPECT_NE(ActionNamed(*menu.menu(), "Bank file"), nullptr); // further entries have their place
}

TEST_F(PanelMenuTest, EscAnywhereInTheWindowIsPanicOnceAndTheMenuKeyOpensTheMenu) {
    for (const char* focus : {"kEnde", "tNoteOffset", "sCutoff"}) {
        window.widget(focus)->setFocus();
        QTest::keyClick(window.widget(focus), Qt::Key_Escape);
    }
    EXPECT_EQ(panics, 3);
    // A press without its release, so that the key counts as held when the repeat follows.
    QTest::keyPress(window.widget("kEnde"), Qt::Key_Escape, {}, -1);
    // The last argument marks the event as an auto-repeat, which must not raise the count: three
    // earlier presses and this one make 4.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window.widget("kEnde"), &repeat);
    EXPECT_EQ(panics, 4);            // held down: once
    EXPECT_TRUE(rig.sent().empty()); // no key of the panel saw it

    QTest::keyClick(window.widget("kEnde"), Qt::Key_Menu);
    EXPECT_TRUE(menuShown());
}

TEST(PanelMessages, TheBankFileIsShownBesideThePanelWithItsPathAsItStands) {
    // Holds a tag and an entity, which a box that guessed at rich text would render and thereby
    // change the path.
    const QString path = QStringLiteral("/home/a <b>&amp; b</b>/Default.TBR");
    // A QPointer becomes null when its object is deleted, which lets the last check see the
    // deletion.
    QPointer<QMessageBox> box = ShowBankFile(path);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().endsWith(path));
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    box->close();
    // Deletion put off with deleteLater() waits for the event loop; this carries it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box); // gone when closed
}

TEST(MonitorWindow, ListsTimeBytesAndMeaningPausesAndClears) {
    // Room for eight messages, which the last part of the test overfills.
    MonitorTap tap(8);
    const auto origin = std::chrono::steady_clock::now();
    MonitorWindow monitor(tap, &MessageMeaning, origin);
    // 176, 23 and 119 are B0, 17 and 77 in hexadecimal, as the line then shows them.
    tap.record(*PackShortMessage(176, 23, 119), true);
    monitor.refresh();
    EXPECT_TRUE(monitor.text().endsWith("  B0 17 77  CC 23 = 119, Oscillator #1 VCA Envelope A"))
        << monitor.text().toStdString();
    // Times count from `origin`, taken a moment ago, so the line begins with nearly zero seconds.
    EXPECT_TRUE(monitor.text().trimmed().startsWith("0.0"));

    monitor.setPaused(true);
    // Pausing stops the display and not the tap. The false marks a message that reached no output,
    // which the line says in brackets.
    tap.record(*PackShortMessage(144, 60, 64), false);
    monitor.refresh();
    // No line break means one line: the message recorded during the pause is not shown yet.
    EXPECT_EQ(monitor.text().count('\n'), 0);
    monitor.setPaused(false); // what went out meanwhile is shown
    monitor.refresh();
    EXPECT_TRUE(monitor.text().endsWith("90 3C 40  Note On 60  (no MIDI output)")) << monitor.text().toStdString();

    monitor.clear();
    EXPECT_TRUE(monitor.text().isEmpty());
    // Of notes 0 to 19 the last eight stay, 12 to 19, and eight lines have seven breaks between
    // them.
    for (int n = 0; n < 20; ++n)
        tap.record(*PackShortMessage(128, n, 64), true);
    monitor.refresh();
    EXPECT_EQ(monitor.text().count('\n'), 7); // the last eight
    EXPECT_TRUE(monitor.text().endsWith("Note Off 19"));
}

// Once the list is full, the oldest lines go as new ones come: a list at its end follows the newest
// message, and one the user scrolled up keeps the lines in view until the user scrolls down again.
TEST(MonitorWindow, OnceFullItFollowsTheNewestUnlessScrolledUpAndKeepsWhatIsReadInView) {
    MonitorTap tap(64);
    MonitorWindow monitor(tap, &MessageMeaning, std::chrono::steady_clock::now());
    // Low enough that 64 lines do not fit, so there is something to scroll.
    monitor.resize(560, 200);
    monitor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
    auto* list = monitor.findChild<QPlainTextEdit*>();
    QScrollBar* bar = list->verticalScrollBar();
    int sent = 0;
    auto batch = [&] {
        // Spreads the running number over both data bytes, which keeps each line distinct: message
        // 130 becomes B0 02 01.
        for (int n = 0; n < 10; ++n, ++sent)
            tap.record(*PackShortMessage(176, sent % 128, sent / 128), true);
        monitor.refresh();
        QCoreApplication::processEvents();
    };
    // Finds the line drawn at a given height of the visible area, so the checks follow what the
    // user sees and not line numbers.
    auto lineAt = [&](int y) { return list->cursorForPosition(QPoint(2, y)).block().text(); };
    // `sent` has already moved past the last message, hence the minus one: after 200 messages it
    // is number 199, or B0 47 01.
    auto newest = [&] { return QString::asprintf("B0 %02X %02X", (sent - 1) % 128, (sent - 1) / 128); };
    // 200 messages for 64 lines, so old ones have been dropped long before the check.
    for (int i = 0; i < 20; ++i)
        batch();
    EXPECT_EQ(list->blockCount(), 64);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(lineAt(list->viewport()->height() - 3).contains(newest()));

    // Three steps up from the end is enough to count as reading.
    bar->setValue(bar->maximum() - 3);
    const QString read = lineAt(2);
    // 30 new messages push out 30 of the 64 lines. The line being read moves that far towards the
    // top, and the scroll position has to move with it.
    for (int i = 0; i < 3; ++i)
        batch();
    EXPECT_EQ(lineAt(2), read) << "the lines read stay in view";
    EXPECT_LT(bar->value(), bar->maximum());

    // Back at the end, the list must follow again without further action.
    bar->setValue(bar->maximum());
    for (int i = 0; i < 3; ++i)
        batch();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(lineAt(list->viewport()->height() - 3).contains(newest()))
        << lineAt(list->viewport()->height() - 3).toStdString();
    EXPECT_EQ(list->blockCount(), 64);
}

TEST(MonitorPlace, NarrowerBesideThePanelRatherThanUnderIt) {
    const QRect screen(0, 0, 1280, 1024);
    const QRect panel(0, 0, 745, 480);
    // The room is 1280 - 745 - 8 = 527 pixels. That is less than the 560 wished for but not below
    // the minimum of 400, so the width shrinks to it.
    EXPECT_EQ(SizeBeside(panel, {560, 360}, screen, 8, 400), QSize(527, 360)) << "the room to the right";
    EXPECT_EQ(SizeBeside(panel, {500, 360}, screen, 8, 400), QSize(500, 360)) << "fits as it is";
    // Here just 1280 - 1000 - 8 = 272 remain, below 400, so the size is kept and the window has to
    // go elsewhere.
    EXPECT_EQ(SizeBeside({0, 0, 1000, 480}, {560, 360}, screen, 8, 400), QSize(560, 360)) << "too little room: under";
    // The left edge is the panel's width plus the gap: 745 + 8 = 753.
    EXPECT_EQ(PlaceBeside(panel, SizeBeside(panel, {560, 360}, screen, 8, 400), screen, 8), QPoint(753, 0));
}

TEST(OutputSettings, HoldOnlyThePortNameAndAnythingDamagedMeansNothingChosen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An unset variable and an empty one are different, so the old value is kept as an optional.
    const std::optional<QByteArray> configHome =
        qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME")) : std::nullopt;
    // Points the settings at an empty folder, so the test neither sees nor changes the user's own.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    EXPECT_TRUE(RememberedOutput().empty());
    RememberOutput("Synth:Synth MIDI 1");
    EXPECT_EQ(RememberedOutput().name, "Synth:Synth MIDI 1");
    // Just the name is stored; the device part of the reference comes back empty.
    EXPECT_FALSE(RememberedOutput().device);

    const QString file = dir.path() + "/Tambrel/Tambrel controller.ini";
    QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.allKeys(), QStringList{"output"});
    // The last case contains a zero byte, so its length of 10 is given; otherwise the array would
    // end after two bytes.
    for (const QByteArray& damaged : {QByteArray("[General]\noutput=\n"), QByteArray("[General]\noutput=@Invalid()\n"),
                                      QByteArray("[General]\noutput=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)\n"),
                                      QByteArray("\xff\xfe\x00garbage", 10)}) {
        // Written as raw bytes and not through QSettings, which would produce a well-formed file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();
        EXPECT_TRUE(RememberedOutput().empty()) << damaged.toStdString();
    }

    // A pipe in its place would hold the start until something writes to it: it is neither read
    // nor replaced.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_TRUE(RememberedOutput().empty());
    RememberOutput("Synth:Synth MIDI 1");
    // Still no regular file, so remembering a port did not put one in the pipe's place.
    EXPECT_FALSE(QFileInfo(file).isFile());
    configHome ? qputenv("XDG_CONFIG_HOME", *configHome) : qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace tambrel::testing
