#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace tambrel {

// Where a window of `size` (its frame) opens beside the panel whose frame is `panel`, fully on the
// screen's free area `screen`: to the right of the panel where there is room, else to its left,
// else below it, else above it; where none has room, as close to the right of the panel as the
// screen allows. Its top follows the panel's top, kept on the screen.
QPoint PlaceBeside(const QRect& panel, const QSize& size, const QRect& screen, int gap);

// The size a window of `size` (its frame) takes beside the panel: its own where it has room to the
// right or the left, else as wide as the wider room there, when that is at least `narrowest`.
QSize SizeBeside(const QRect& panel, const QSize& size, const QRect& screen, int gap, int narrowest);

// Moves `window`, not yet shown, beside the window `panel` on the panel's screen, as PlaceBeside
// places it, narrowed as SizeBeside says; its frame is taken to be as wide as the panel's.
void MoveBesidePanel(QWidget& window, const QWidget& panel, int gap, int narrowest = 0);
// Shows `window` and brings it to the front; beside `panel` the first time (`placed` not yet set).
void OpenBesidePanel(QWidget& window, const QWidget& panel, bool& placed, int gap, int narrowest = 0);

} // namespace tambrel
