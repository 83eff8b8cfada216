#pragma once

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include <string>

#include "panel/Layout.h"
#include "window/MemoryButtons.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {

// One Recall or Store button, which the memory buttons' widget draws itself: what a test asks of
// it, and the mouse on it.
struct MemoryButtonHandle {
    MemoryButtons* buttons;
    int slot;
    std::string name; // in the layout

    QRect rect() const { return buttons->buttonRect(slot); }
    QPoint point() const { return rect().center(); }
    // Where it lies in its own group ("Recall" or "Store"), as the layout places it.
    QRect placeInGroup(const PanelWindow& window) const {
        const QWidget* group = window.widget(LayoutOf(name).parent);
        return {group->mapFrom(&window, buttons->mapTo(&window, rect().topLeft())), rect().size()};
    }
    // As assistive technology finds it.
    QAccessibleInterface* accessible() const {
        QAccessibleInterface* all = QAccessible::queryAccessibleInterface(buttons);
        return all ? all->child(slot) : nullptr;
    }
    QString accessibleName() const { return accessible() ? accessible()->text(QAccessible::Name) : QString(); }
    QString accessibleDescription() const {
        return accessible() ? accessible()->text(QAccessible::Description) : QString();
    }
    // The tip that shows while the pointer rests on it.
    QString toolTip() const {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, point(), buttons->mapToGlobal(point()));
        QApplication::sendEvent(buttons, &help);
        return QToolTip::text();
    }
    // Its own menu, as a click of the right button asks for it.
    void requestMenu() const { emit buttons->customContextMenuRequested(point()); }
    QImage grab() const { return buttons->grab(rect()).toImage(); }
    void click(Qt::MouseButton button = Qt::LeftButton) const { QTest::mouseClick(buttons, button, {}, point()); }
};

// "kMemLoad(7)", "kMemStore(20)".
inline MemoryButtonHandle MemoryButtonOf(const PanelWindow& window, const std::string& name) {
    const LayoutRow& row = LayoutOf(name);
    return {window.memoryButtons(), window.memoryButtons()->slotOf(row.array, row.index), name};
}

} // namespace tambrel::testing
