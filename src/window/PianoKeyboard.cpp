#include "window/PianoKeyboard.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

#include "window/PanelStyle.h"
#include "window/PanelWindow.h"
#include "window/Widgets.h"

namespace tambrel {

namespace {

// Fixed colours rather than the theme's: a dark theme must not turn the white keys dark.
struct KeyColours {
    QColor face;
    // Replaces the face both while the mouse holds the key and while a note sounds on it.
    QColor sounding;
};
constexpr QRgb kOutline = 0x404040;
constexpr QRgb kFocusMark = 0xE8710A; // stands out on both kinds of key
const KeyColours kWhite{QColor(0xFA, 0xFA, 0xF7), QColor(0x9C, 0xC4, 0xF2)};
const KeyColours kBlack{QColor(0x1E, 0x1E, 0x1E), QColor(0x3D, 0x6F, 0xB6)};

constexpr const char* kRestKeyCaption = "0";

} // namespace

PianoKeyboard::PianoKeyboard(ButtonArray& keys, QWidget* parent) : QWidget(parent), array_(keys) {
    setObjectName(QString::fromStdString(keys.name()));
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the background before painting, so paintKey has to cover the whole
    // rectangle of each key.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The piano keys from the lowest, then the rest key: the layout's order.
    keys_.reserve(kKeyCount + 1);
    for (const auto& entry : Layout()) {
        if (entry.array != keys.name()) continue;
        // The rest key is ruled out first because IsBlackKey expects an offset from the lowest
        // piano key, which the rest key does not have.
        const bool black = entry.index != kRestKeyIndex && IsBlackKey(entry.index - kLowestKeyIndex);
        keys_.push_back({entry.index, PlaceInWindow(entry.name), black, {}, {}, {}, {}});
    }
    placeAll();
}

void PianoKeyboard::placeAll() {
    const double scale = PanelScale(*this);
    QRect all;
    for (auto& key : keys_) {
        key.at = ToPixels(key.place, scale);
        all = all.united(key.at);
    }
    QRegion keysOnly;
    for (auto& key : keys_) {
        key.at.translate(-all.topLeft());
        keysOnly += key.at;
    }
    pictures_.clear(); // the keys' sizes and lines go with the scale
    setGeometry(all);
    // The gap between the piano keys and the rest key is the window's: a click there is on its
    // background.
    setMask(keysOnly);
    update();
}

// An index numbers a key in the array, a slot is its position in keys_; the two must not be mixed.
// Returns -1 for an index that has no key here, which callers test before subscripting.
int PianoKeyboard::slotOf(int index) const {
    for (std::size_t slot = 0; slot < keys_.size(); ++slot)
        if (keys_[slot].index == index) return static_cast<int>(slot);
    return -1;
}

bool PianoKeyboard::isBlack(int index) const {
    const int slot = slotOf(index);
    return slot >= 0 && keys_[static_cast<std::size_t>(slot)].black;
}

int PianoKeyboard::keyAt(QPoint point) const {
    // Black keys are tried first because they overlap the white ones; this is the reverse of the
    // painting order, so the key hit is the one seen on top.
    for (const bool black : {true, false})
        for (const auto& key : keys_)
            if (key.black == black && key.at.contains(point)) return key.index;
    return -1;
}

QRect PianoKeyboard::keyRect(int index) const {
    const int slot = slotOf(index);
    return slot < 0 ? QRect() : keys_[static_cast<std::size_t>(slot)].at;
}

bool PianoKeyboard::markedSounding(int index) const {
    // The callback counts from the lowest piano key, so index kLowestKeyIndex + 12 asks about
    // offset 12. The rest key has no such offset and is excluded.
    return index != kRestKeyIndex && has(index) && sounding_ && sounding_(index - kLowestKeyIndex);
}

void PianoKeyboard::updateKey(int index) {
    const QRect at = keyRect(index);
    if (at.isEmpty()) return;
    // A white key's neighbours' black keys lie over it, and its outline over theirs.
    update(at.adjusted(-1, 0, 1, 0));
}

void PianoKeyboard::setKeyText(int index, const QString& name, const QString& description, const QString& tip) {
    const int slot = slotOf(index);
    if (slot < 0) return;
    auto& key = keys_[static_cast<std::size_t>(slot)];
    const bool renamed = key.name != name;
    key.name = name;
    key.description = description;
    key.tip = tip;
    if (renamed) TellAssistants(*this, slot, QAccessible::NameChanged);
}

QString PianoKeyboard::keyName(int index) const {
    const int slot = slotOf(index);
    return slot < 0 ? QString() : keys_[static_cast<std::size_t>(slot)].name;
}

QString PianoKeyboard::keyDescription(int index) const {
    const int slot = slotOf(index);
    return slot < 0 ? QString() : keys_[static_cast<std::size_t>(slot)].description;
}

QString PianoKeyboard::keyTip(int index) const {
    const int slot = slotOf(index);
    return slot < 0 ? QString() : keys_[static_cast<std::size_t>(slot)].tip;
}

int PianoKeyboard::currentKey() const { return keys_.at(static_cast<std::size_t>(current_)).index; }

void PianoKeyboard::setCurrentKey(int index) {
    const int slot = slotOf(index);
    if (slot < 0 || slot == current_) return;
    // Read before current_ changes, so that the frame is erased from the old key as well as drawn
    // on the new one.
    const int before = currentKey();
    current_ = slot;
    updateKey(before);
    updateKey(index);
    if (hasFocus()) tellFocus();
}

void PianoKeyboard::tellFocus() { TellAssistants(*this, current_, QAccessible::Focus); }

bool PianoKeyboard::event(QEvent* event) {
    // Comes before the event's normal handling, which still follows below.
    if (TakesTheMouse(*event)) releaseAll();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = keyAt(help->pos());
        if (index < 0 || keyTip(index).isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Passing the key's rectangle makes Qt drop the tip when the pointer leaves that key,
            // so the next key can show its own.
            QToolTip::showText(help->globalPos(), keyTip(index), this, keyRect(index));
        }
        return true;
    }
    return QWidget::event(event);
}

const QPixmap& PianoKeyboard::picture(const Key& key) {
    const bool focused = hasFocus() && &key == &keys_[static_cast<std::size_t>(current_)];
    const bool rest = key.index == kRestKeyIndex;
    const bool pressed = isDown(key.index) || (!rest && markedSounding(key.index));
    // The rest key is drawn by the style, which shows an inactive window's buttons otherwise.
    const bool active = rest && isActiveWindow();
    const quint64 look = quint64(key.at.width()) | quint64(key.at.height()) << 16 | quint64(key.black) << 32 |
                         quint64(rest) << 33 | quint64(pressed) << 34 | quint64(focused) << 35 | quint64(active) << 36;
    auto found = pictures_.constFind(look);
    if (found == pictures_.constEnd()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap drawn(key.at.size() * ratio);
        drawn.setDevicePixelRatio(ratio);
        QPainter painter(&drawn);
        painter.translate(-key.at.topLeft());
        paintKey(painter, key, pressed, focused);
        painter.end();
        found = pictures_.insert(look, drawn);
    }
    return *found;
}

void PianoKeyboard::paintKey(QPainter& painter, const Key& key, bool pressed, bool focused) const {
    if (key.index == kRestKeyIndex) {
        // The rest key keeps the look of a plain button.
        // Where its rounded corners leave room, the window's background shows.
        painter.fillRect(key.at, palette().brush(backgroundRole()));
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = key.at;
        option.text = QString::fromLatin1(kRestKeyCaption);
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        if (focused) paintFocus(painter, key.at);
        return;
    }
    const KeyColours& colours = key.black ? kBlack : kWhite;
    painter.fillRect(key.at, pressed ? colours.sounding : colours.face);
    const double scale = PanelScale(*this);
    const int line = std::max(1, RoundedPixels(scale));
    painter.setPen(QPen(QColor(kOutline), line == 1 ? 0 : line));
    painter.setBrush(Qt::NoBrush);
    const int half = line / 2;
    painter.drawRect(key.at.adjusted(half, half, -line + half, -line + half));
    if (focused) paintFocus(painter, key.at);
}

void PianoKeyboard::paintFocus(QPainter& painter, const QRect& at) const {
    const int inset = Scaled(2, *this);
    painter.setPen(QPen(QColor(kFocusMark), Scaled(2, *this)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(at.adjusted(inset, inset, -inset, -inset));
}

void PianoKeyboard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the keys under the region asked for: a note that begins or ends repaints its key and
    // the neighbours that overlap it, not the 74 keys. Each key draws within its own place, so
    // the keys left out leave nothing in the region. White keys first: the black ones lie above
    // them.
    const QRegion& region = event->region();
    for (const bool black : {false, true})
        for (const auto& key : keys_)
            if (key.black == black && region.intersects(key.at)) painter.drawPixmap(key.at.topLeft(), picture(key));
}

void PianoKeyboard::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        pictures_.clear();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void PianoKeyboard::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // While a button holds a key, the other buttons' presses are that key's, wherever the pointer.
    const int index = held_ == Qt::NoButton ? keyAt(event->position().toPoint()) : pressed_;
    if (index < 0) return;
    // Recorded before the array hears of the press, so a releaseAll during userMouseDown would
    // already find this button and key.
    held_ |= event->button();
    pressed_ = index;
    setCurrentKey(index);
    updateKey(index);
    array_.userMouseDown(index, static_cast<int>(event->button()));
}

void PianoKeyboard::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    release(event->button());
}

void PianoKeyboard::release(Qt::MouseButton button) {
    if (!(held_ & button)) return; // a release whose press no key got, or released already
    // Dropped before userMouseUp runs, so a second release of the same button stops at the check
    // above.
    held_ &= ~button;
    const int index = pressed_;
    // With another button still down the key stays drawn pressed, so only the last release needs a
    // repaint.
    if (held_ == Qt::NoButton) updateKey(index);
    array_.userMouseUp(index, static_cast<int>(button));
}

void PianoKeyboard::releaseAll() {
    // Each mouse button is one bit. With left and right held (1 and 2), bit 0 releases left, bit 1
    // releases right, and the loop ends as held_ is empty.
    for (int bit = 0; held_ != Qt::NoButton; ++bit)
        if (held_ & (1u << bit)) release(static_cast<Qt::MouseButton>(1u << bit));
}

// Sliding to another key does not play it; accepting the move keeps it from going on to the
// parent.
void PianoKeyboard::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void PianoKeyboard::keyPressEvent(QKeyEvent* event) {
    // Slots are clamped, not wrapped: Left on slot 0 stays there, and setCurrentKey then returns
    // early.
    const int last = keyCount() - 1;
    int slot = current_;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        slot = std::max(0, current_ - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        slot = std::min(last, current_ + 1);
        break;
    case Qt::Key_Home:
        slot = 0;
        break;
    case Qt::Key_End:
        slot = last;
        break;
    case Qt::Key_Space:
        return event->accept(); // as on a key of its own: nothing
    default:
        return QWidget::keyPressEvent(event);
    }
    setCurrentKey(indexAt(slot));
    event->accept();
}

void PianoKeyboard::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) return event->accept();
    QWidget::keyReleaseEvent(event);
}

void PianoKeyboard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    updateKey(currentKey());
    tellFocus();
}

void PianoKeyboard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    updateKey(currentKey());
}

} // namespace tambrel
