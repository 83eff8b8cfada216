#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tambrel::testing {

// Closes whatever took the keys and the mouse from `window` (popups, other windows) and makes it
// the active window again. True when it is.
inline bool GiveBackTheKeys(QWidget& window) {
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window) top->close();
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace tambrel::testing
