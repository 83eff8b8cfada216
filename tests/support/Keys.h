#pragma once

#include <QAccessible>
#include <QImage>
#include <QTest>

#include "panel/Layout.h"
#include "window/PanelWindow.h"
#include "window/PianoKeyboard.h"

namespace tambrel::testing {

// One key of the on-screen keyboard, which draws its keys itself: what a test asks of a key, and
// the mouse on it.
struct KeyHandle {
    PianoKeyboard* board;
    int index; // in the key array: 1000 to 1072, 0 for the rest key

    QRect rect() const { return board->keyRect(index); }
    // A point of the key that no other key covers: a white key's lower part, a black key's middle.
    QPoint point() const {
        const QRect at = rect();
        return board->isBlack(index) ? at.center() : QPoint(at.center().x(), at.bottom() - 3);
    }
    // As assistive technology reads it.
    QString accessibleName() const {
        QAccessibleInterface* keyboard = QAccessible::queryAccessibleInterface(board);
        QAccessibleInterface* key = keyboard ? keyboard->child(board->slotOf(index)) : nullptr;
        return key ? key->text(QAccessible::Name) : QString();
    }
    QString toolTip() const { return board->keyTip(index); }
    bool markedSounding() const { return board->markedSounding(index); }
    QImage grab() const { return board->grab(rect()).toImage(); }
    void click(Qt::MouseButton button = Qt::LeftButton) const { QTest::mouseClick(board, button, {}, point()); }
    void press(Qt::MouseButton button = Qt::LeftButton) const { QTest::mousePress(board, button, {}, point()); }
    void release(Qt::MouseButton button = Qt::LeftButton) const { QTest::mouseRelease(board, button, {}, point()); }
};

inline KeyHandle KeyOf(const PanelWindow& window, int index) { return {window.keyboard(), index}; }

} // namespace tambrel::testing
