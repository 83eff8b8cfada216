#include "window/PianoKey.h"

#include <QPainter>

#include "panel/Layout.h"

namespace tambrel {

namespace {

// Fixed colours rather than the theme's: a dark theme must not turn the white keys dark.
struct KeyColours {
    QColor face;
    QColor sounding;
};
constexpr QRgb kOutline = 0x404040;
constexpr QRgb kFocusMark = 0xE8710A; // stands out on both kinds of key
const KeyColours kWhite{QColor(0xFA, 0xFA, 0xF7), QColor(0x9C, 0xC4, 0xF2)};
const KeyColours kBlack{QColor(0x1E, 0x1E, 0x1E), QColor(0x3D, 0x6F, 0xB6)};

} // namespace

PianoKey::PianoKey(ButtonArray& keys, int index, QWidget* parent)
    : KeyButton(keys, index, parent), black_(IsBlackKey(index - kLowestKeyIndex)) {}

void PianoKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const KeyColours& colours = black_ ? kBlack : kWhite;
    const bool pressed = isDown() || markedSounding();
    const QRect all = rect();
    painter.fillRect(all, pressed ? colours.sounding : colours.face);
    painter.setPen(QColor(kOutline));
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(QPen(QColor(kFocusMark), 2));
        painter.drawRect(all.adjusted(2, 2, -2, -2));
    }
}

KeyButton* MakeKeyButton(ButtonArray& keys, int index, QWidget* parent) {
    if (index == kRestKeyIndex) return new KeyButton(keys, index, parent);
    return new PianoKey(keys, index, parent);
}

} // namespace tambrel
