#pragma once

#include <QWidget>

#include <functional>

#include "panel/Controls.h"
#include "window/Widgets.h"

namespace tambrel {

// A piano key of the on-screen keyboard, drawn as a piano's: a black key dark, a white key light,
// the same on every desktop theme. It is drawn pressed while a note of the panel's sounds on it or
// a mouse button holds it, and a frame marks it while it has the focus. Its events are the key
// button's.
class PianoKey final : public KeyButton {
public:
    PianoKey(ButtonArray& keys, int index, QWidget* parent);

    bool isBlack() const { return black_; }
    // Whether a note of the panel's sounds on this key now.
    void setSounding(std::function<bool()> sounding) { sounding_ = std::move(sounding); }
    bool markedSounding() const { return sounding_ && sounding_(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool black_;
    std::function<bool()> sounding_;
};

// The key button for a member of the key array: a piano key, or the rest key, which keeps its
// plain button look and its caption "0".
KeyButton* MakeKeyButton(ButtonArray& keys, int index, QWidget* parent);

} // namespace tambrel
