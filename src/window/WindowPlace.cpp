#include "window/WindowPlace.h"

#include <QScreen>

#include <algorithm>
#include <array>

namespace tambrel {

namespace {

// `from` moved as little as it takes to lie inside `screen` (its top left corner first, where the
// window is larger than the screen).
QPoint KeptOn(QPoint from, const QSize& size, const QRect& screen) {
    const int x = std::max(screen.left(), std::min(from.x(), screen.left() + screen.width() - size.width()));
    const int y = std::max(screen.top(), std::min(from.y(), screen.top() + screen.height() - size.height()));
    return {x, y};
}

} // namespace

QSize SizeBeside(const QRect& panel, const QSize& size, const QRect& screen, int gap, int narrowest) {
    const int right = screen.right() - panel.right() - gap;
    const int left = panel.left() - gap - screen.left();
    const int room = std::max(right, left);
    if (size.width() <= room || room < narrowest) return size;
    return {room, size.height()};
}

void MoveBesidePanel(QWidget& window, const QWidget& panel, int gap, int narrowest) {
    // Its frame is known once it has been shown; until then the panel's frame margins stand in.
    const QMargins frame(panel.geometry().left() - panel.frameGeometry().left(),
                         panel.geometry().top() - panel.frameGeometry().top(),
                         panel.frameGeometry().right() - panel.geometry().right(),
                         panel.frameGeometry().bottom() - panel.geometry().bottom());
    const QRect free = panel.screen()->availableGeometry();
    const QSize framed = SizeBeside(panel.frameGeometry(), window.size().grownBy(frame), free, gap,
                                    narrowest + frame.left() + frame.right());
    window.resize(framed.shrunkBy(frame));
    window.move(PlaceBeside(panel.frameGeometry(), framed, free, gap));
}

void OpenBesidePanel(QWidget& window, const QWidget& panel, bool& placed, int gap, int narrowest) {
    if (!placed) {
        MoveBesidePanel(window, panel, gap, narrowest);
        placed = true;
    }
    window.show();
    window.raise();
    window.activateWindow();
}

QPoint PlaceBeside(const QRect& panel, const QSize& size, const QRect& screen, int gap) {
    const std::array<QPoint, 4> choices{{
        {panel.right() + 1 + gap, panel.top()},            // right
        {panel.left() - gap - size.width(), panel.top()},  // left
        {panel.left(), panel.bottom() + 1 + gap},          // below
        {panel.left(), panel.top() - gap - size.height()}, // above
    }};
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Beside the panel the window may slide along it, but not over it.
        const QPoint at = i < 2 ? QPoint(choices[i].x(), KeptOn(choices[i], size, screen).y())
                                : QPoint(KeptOn(choices[i], size, screen).x(), choices[i].y());
        if (screen.contains(QRect(at, size))) return at;
    }
    return KeptOn(choices[0], size, screen);
}

} // namespace tambrel
