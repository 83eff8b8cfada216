#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "panel/Controls.h"
#include "panel/Layout.h"
#include "window/DrawnButtons.h"

namespace tambrel {

// The on-screen keyboard as one widget that draws its keys: the 73 piano keys of the key array
// (black keys dark, white keys light, the same on every desktop theme, black ones above the white
// ones) and the rest key beside them (a plain button, "0"), each at its place of the layout.
// - Any mouse button plays the key under the pointer; the key that got the press gets the release
//   wherever the pointer is then, and the other buttons' presses while one is held (as a key of
//   its own would have had them). When something takes the mouse (a popup menu, another window
//   becoming active, the window hiding), the keys held are released then, since their own
//   release will never come.
// - A key is drawn pressed while a mouse button holds it or a note of the panel's sounds on it.
// - One stop of the Tab key: Left and Right (or Down and Up) move among the keys, Home and End to
//   the first and the last; a frame marks that key while the keyboard has the focus. The space bar
//   does nothing.
// - Assistive technology finds each key as a button of its own, with its name and description;
//   the tip over a key is the key's.
class PianoKeyboard final : public QWidget, public DrawnButtons {
public:
    PianoKeyboard(ButtonArray& keys, QWidget* parent);

    // The widget and its keys at their places, at the scale of the window's style.
    void placeAll();

    // The key under `point` (in the keyboard's pixels); -1 for none. Black keys lie above white ones.
    int keyAt(QPoint point) const;
    // Where key `index` (of the key array) is drawn, in the keyboard's pixels; empty for another index.
    QRect keyRect(int index) const;
    bool has(int index) const { return slotOf(index) >= 0; }
    // Whether a mouse button holds key `index` down now.
    bool isDown(int index) const { return index == pressed_ && held_ != Qt::NoButton; }

    // Whether a note of the panel's sounds on the key of `keyOffset` (0 for the lowest) now.
    void setSounding(std::function<bool(int keyOffset)> sounding) { sounding_ = std::move(sounding); }
    bool markedSounding(int index) const;
    // Draws key `index` again (its note began or ended).
    void updateKey(int index);

    // What assistive technology and the tip say of key `index`.
    void setKeyText(int index, const QString& name, const QString& description, const QString& tip);
    QString keyName(int index) const;
    QString keyDescription(int index) const;
    QString keyTip(int index) const;

    // The key that the keys of the keyboard move among: it has the frame while the keyboard has
    // the focus.
    int currentKey() const;
    void setCurrentKey(int index);

    // The keys in their order (the piano keys from the lowest, then the rest key), for assistive
    // technology.
    int keyCount() const { return static_cast<int>(keys_.size()); }
    int indexAt(int slot) const { return keys_.at(static_cast<std::size_t>(slot)).index; }
    int slotOf(int index) const;
    bool isBlack(int index) const;

    // The keys to assistive technology, by their slots.
    int buttonCount() const override { return keyCount(); }
    QString buttonName(int slot) const override { return keys_.at(static_cast<std::size_t>(slot)).name; }
    QString buttonDescription(int slot) const override { return keys_.at(static_cast<std::size_t>(slot)).description; }
    QRect buttonRect(int slot) const override { return keys_.at(static_cast<std::size_t>(slot)).at; }
    int buttonAt(QPoint point) const override { return slotOf(keyAt(point)); }
    int currentButton() const override { return current_; }
    bool buttonDown(int slot) const override { return isDown(indexAt(slot)); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Key {
        int index;  // in the key array
        Rect place; // in the window, in twips
        bool black;
        QRect at;     // in the keyboard's pixels
        QString name; // for assistive technology
        QString description;
        QString tip;
    };
    void release(Qt::MouseButton button);
    void releaseAll();
    // The key as it looks now, drawn once for each look (its size and kind, pressed or not, framed
    // or not) and shown again from that picture: a step's notes then cost the keyboard a few
    // copies of pictures rather than the drawing of its keys.
    const QPixmap& picture(const Key& key);
    void paintKey(QPainter& painter, const Key& key, bool pressed, bool focused) const;
    // The frame of the key the keys of the keyboard move among, while the keyboard has the focus.
    void paintFocus(QPainter& painter, const QRect& at) const;
    void tellFocus();

    ButtonArray& array_;
    std::vector<Key> keys_;
    std::function<bool(int)> sounding_;
    Qt::MouseButtons held_;
    int pressed_ = -1;                 // the key the mouse holds
    int current_ = 0;                  // the slot of the key the keys of the keyboard move among
    QHash<quint64, QPixmap> pictures_; // by look; dropped when the size, style or palette changes
};

} // namespace tambrel
