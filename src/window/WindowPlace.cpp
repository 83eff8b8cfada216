#include "window/WindowPlace.h"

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
