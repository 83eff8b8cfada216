// The Recall and Store buttons, which one widget draws: each must look, click, take the focus and
// speak as the plain button of its own it stands for.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHoverEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "support/MemoryButtonHandle.h"
#include "support/Rig.h"
#include "window/LibraryWindow.h"
#include "window/PanelSize.h"
#include "window/PanelStyle.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {
namespace {

class MemoryButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.tambrel.Form_Load();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.widget("kEnde")->setFocus();
        rig.take();
    }
    void TearDown() override { size.setSize(100); }
    MemoryButtonHandle button(const char* name) { return MemoryButtonOf(window, name); }
    MemoryButtons* buttons() { return window.memoryButtons(); }
    // The button that has the keyboard's focus, by its name to assistive technology; or the
    // widget that has it, when no memory button has.
    QString focused() {
        QWidget* w = QApplication::focusWidget();
        if (w != buttons()) return w ? w->objectName() : QString();
        QAccessibleInterface* child = QAccessible::queryAccessibleInterface(w)->focusChild();
        return child ? child->text(QAccessible::Name) : QString();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), k, mods); }

    Rig rig;
    PanelWindow window{rig.panel};
    LibraryWindow library{window, rig.tambrel.library, rig.tambrel.design};
    PanelSize size{window, 100};
};

// Against plain buttons of the window's style at the same places, in each look a button takes,
// at 100, 150 and 200 %. The buttons of a row overlap by a line, each above the one before: the
// reference is a whole row of plain buttons in its group.
TEST_F(MemoryButtonsTest, EachButtonLooksExactlyAsAPlainButtonAtEverySize) {
    struct Look {
        const char* name;
        std::function<void(const MemoryButtonHandle&)> drawn;
        std::function<void()> undo;
        std::function<void(QPushButton&)> plain;
    };
    const Look looks[] = {
        {"at rest", [](const MemoryButtonHandle&) {}, [] {}, [](QPushButton&) {}},
        {"under the pointer",
         [](const MemoryButtonHandle& b) {
             QHoverEvent hover(QEvent::HoverMove, b.point(), b.point(), b.point());
             QApplication::sendEvent(b.buttons, &hover);
         },
         [this] {
             QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
             QApplication::sendEvent(buttons(), &leave);
         },
         [](QPushButton& p) { p.setAttribute(Qt::WA_UnderMouse); }},
        {"held down", [](const MemoryButtonHandle& b) { QTest::mousePress(b.buttons, Qt::LeftButton, {}, b.point()); },
         [this] { QTest::mouseRelease(buttons(), Qt::LeftButton, {}, QPoint(-5, -5)); },
         [](QPushButton& p) { p.setDown(true); }},
        {"held, the pointer gone elsewhere",
         [](const MemoryButtonHandle& b) {
             QTest::mousePress(b.buttons, Qt::LeftButton, {}, b.point());
             const QPoint away(-40, -40);
             QTest::mouseMove(b.buttons, away);
             QHoverEvent hover(QEvent::HoverMove, away, b.buttons->mapToGlobal(away), b.point());
             QApplication::sendEvent(b.buttons, &hover);
         },
         [this] { QTest::mouseRelease(buttons(), Qt::LeftButton, {}, QPoint(-40, -40)); },
         // Up again, but with the pointer until it is let go.
         [](QPushButton& p) { p.setAttribute(Qt::WA_UnderMouse); }},
        {"with the keyboard's focus",
         [this](const MemoryButtonHandle& b) {
             buttons()->setFocus(Qt::OtherFocusReason);
             buttons()->setCurrentButton(b.slot);
             window.setAttribute(Qt::WA_KeyboardFocusChange);
         },
         [this] { window.widget("kEnde")->setFocus(); },
         [this](QPushButton& p) {
             p.setFocus(Qt::OtherFocusReason);
             window.setAttribute(Qt::WA_KeyboardFocusChange);
         }},
    };
    // `name`'s row as plain buttons in its group, `name` in `look`: what the group shows there.
    auto plainRow = [this](const char* name, const std::function<void(QPushButton&)>& look) {
        const std::string& group = LayoutOf(name).parent;
        std::vector<std::unique_ptr<QPushButton>> row;
        for (const auto& entry : Layout()) {
            if (entry.parent != group) continue;
            row.push_back(std::make_unique<QPushButton>(QString::fromStdString(entry.caption), window.widget(group)));
            row.back()->setGeometry(MemoryButtonOf(window, entry.name).placeInGroup(window));
            row.back()->show();
            if (entry.name == name) look(*row.back());
        }
        const QImage shown = window.widget(group)
                                 ->grab(button(name).placeInGroup(window))
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        window.widget("kEnde")->setFocus();
        window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        return shown;
    };
    for (const int percent : {100, 150, 200}) {
        size.setSize(percent);
        QCoreApplication::processEvents();
        for (const char* name : {"kMemLoad(9)", "kMemLoad(20)", "kMemStore(0)", "kMemStore(13)"}) {
            for (const Look& look : looks) {
                look.drawn(button(name));
                const QImage drawn = button(name).grab().convertToFormat(QImage::Format_RGB32);
                look.undo();
                window.setAttribute(Qt::WA_KeyboardFocusChange, false);
                EXPECT_EQ(drawn, plainRow(name, look.plain)) << name << ' ' << look.name << " at " << percent << " %";
            }
        }
        // The memory the panel came from: its number in the mark's colour and a bar along the
        // button's foot, 4 pixels in from its sides and its foot, 2 high (at 100 %).
        ASSERT_EQ(buttons()->marked(), button("kMemLoad(0)").slot);
        QImage marked = plainRow("kMemLoad(0)", [](QPushButton& p) {
            QPalette palette = p.palette();
            palette.setColor(QPalette::ButtonText, QColor(0x3D6FB6));
            p.setPalette(palette);
        });
        const int inset = Scaled(4, window);
        QPainter(&marked).fillRect(inset, marked.height() - inset, marked.width() - 2 * inset, Scaled(2, window),
                                   QColor(0x3D6FB6));
        EXPECT_EQ(button("kMemLoad(0)").grab().convertToFormat(QImage::Format_RGB32), marked)
            << "marked at " << percent << " %";
    }
}

// Only the left button clicks, when it comes up on the button it went down on.
TEST_F(MemoryButtonsTest, TheLeftMouseButtonClicksTheButtonItWentDownAndCameUpOn) {
    struct Gesture {
        const char* name;
        std::function<void(const MemoryButtonHandle& on, const MemoryButtonHandle& other)> act;
        bool recalls;
    };
    const Gesture gestures[] = {
        {"a left click", [](const auto& on, const auto&) { on.click(); }, true},
        {"a double click",
         [](const auto& on, const auto&) {
             // As the window system tells it: press, release, double click, release.
             QTest::mouseDClick(on.buttons, Qt::LeftButton, {}, on.point());
             QTest::mouseRelease(on.buttons, Qt::LeftButton, {}, on.point());
         },
         true},
        {"a right click", [](const auto& on, const auto&) { on.click(Qt::RightButton); }, false},
        {"a middle click", [](const auto& on, const auto&) { on.click(Qt::MiddleButton); }, false},
        {"up on another button",
         [](const auto& on, const auto& other) {
             QTest::mousePress(on.buttons, Qt::LeftButton, {}, on.point());
             QTest::mouseRelease(on.buttons, Qt::LeftButton, {}, other.point());
         },
         false},
        {"off the button and back",
         [](const auto& on, const auto& other) {
             QTest::mousePress(on.buttons, Qt::LeftButton, {}, on.point());
             QTest::mouseMove(on.buttons, other.point());
             EXPECT_FALSE(on.buttons->buttonDown(on.slot));
             QTest::mouseMove(on.buttons, on.point());
             EXPECT_TRUE(on.buttons->buttonDown(on.slot));
             QTest::mouseRelease(on.buttons, Qt::LeftButton, {}, on.point());
         },
         true},
    };
    for (const Gesture& gesture : gestures) {
        rig.panel.buttonArray("kMemLoad").userClick(0);
        window.widget("kEnde")->setFocus();
        gesture.act(button("kMemLoad(3)"), button("kMemLoad(4)"));
        EXPECT_EQ(rig.tambrel.design.Origin(), gesture.recalls ? 3 : 0) << gesture.name;
        EXPECT_EQ(focused(), "Recall 3") << gesture.name << ": a click of any button gives it the focus";
        EXPECT_FALSE(buttons()->buttonDown(button("kMemLoad(3)").slot)) << gesture.name;
    }
    // A Store stores into its own memory.
    button("kMemStore(5)").click();
    EXPECT_EQ(rig.tambrel.design.UndoLabel(), "Store 5");
}

// Tab visits every button in the layout's order, the Recall row then the Store row, and goes on
// beyond them, as from plain button to plain button; so do the arrow keys. Space (when it is let
// go) and Enter press the button with the focus.
TEST_F(MemoryButtonsTest, TabAndTheArrowsVisitEveryButtonAndSpaceOrEnterPressesIt) {
    window.widget("cBP")->setFocus();
    QStringList visited;
    for (int i = 0; i < 2 * kSlotCount; ++i) {
        key(Qt::Key_Tab);
        visited << focused();
    }
    QStringList want;
    for (const char* verb : {"Recall", "Store"})
        for (int i = 0; i < kSlotCount; ++i)
            want << QStringLiteral("%1 %2").arg(QLatin1String(verb)).arg(i);
    EXPECT_EQ(visited, want);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "oLearn");
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), "Store 20");
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "Store 19");
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), "Store 20");
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), "oLearn");
    buttons()->setCurrentButton(button("kMemLoad(1)").slot);
    buttons()->setFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), "Recall 0");
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), "cBP");
    // A button clicked and then left with a key shows the focus from then on.
    window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    button("kMemStore(3)").click(Qt::MiddleButton);
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), "Store 4");
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));

    // Space presses on its release; Enter at once.
    buttons()->setFocus();
    buttons()->setCurrentButton(button("kMemLoad(5)").slot);
    QTest::keyPress(buttons(), Qt::Key_Space);
    EXPECT_TRUE(buttons()->buttonDown(button("kMemLoad(5)").slot));
    EXPECT_EQ(rig.tambrel.design.Origin(), 0);
    QTest::keyRelease(buttons(), Qt::Key_Space);
    EXPECT_EQ(rig.tambrel.design.Origin(), 5);
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_EQ(rig.tambrel.design.Origin(), 6);
    key(Qt::Key_Tab);
    key(Qt::Key_Enter);
    EXPECT_EQ(rig.tambrel.design.Origin(), 7);
    // Space let go after the focus moved on presses nothing.
    QTest::keyPress(buttons(), Qt::Key_Space);
    key(Qt::Key_Tab);
    QTest::keyRelease(buttons(), Qt::Key_Space);
    EXPECT_EQ(rig.tambrel.design.Origin(), 7);
    EXPECT_EQ(buttons()->currentButton(), button("kMemLoad(8)").slot);
}

// Each button is a button of its own to assistive technology, which can press it.
TEST_F(MemoryButtonsTest, AssistiveTechnologyFindsEachButtonAndPressesIt) {
    QAccessibleInterface* all = QAccessible::queryAccessibleInterface(buttons());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->childCount(), 2 * kSlotCount);
    const MemoryButtonHandle recall8 = button("kMemLoad(8)");
    QAccessibleInterface* b = recall8.accessible();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->role(), QAccessible::Button);
    EXPECT_EQ(b->parent(), all);
    EXPECT_EQ(all->indexOfChild(b), recall8.slot);
    EXPECT_EQ(b->rect(), QRect(buttons()->mapToGlobal(recall8.rect().topLeft()), recall8.rect().size()));
    const QPoint store2 = buttons()->mapToGlobal(button("kMemStore(2)").point());
    EXPECT_EQ(all->childAt(store2.x(), store2.y()), button("kMemStore(2)").accessible());
    EXPECT_TRUE(b->state().focusable);
    EXPECT_FALSE(b->state().focused);

    QAccessibleActionInterface* actions = b->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rig.tambrel.design.Origin(), 8);
    EXPECT_EQ(b->text(QAccessible::Description), "Current memory: the panel came from it");

    buttons()->setCurrentButton(recall8.slot);
    buttons()->setFocus();
    EXPECT_TRUE(b->state().focused);
    EXPECT_EQ(all->focusChild(), b);
}

} // namespace
} // namespace tambrel::testing
