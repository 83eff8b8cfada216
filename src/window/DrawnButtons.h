#pragma once

#include <QAccessible>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace tambrel {

// A widget that draws many small buttons itself rather than holding a widget for each: what
// assistive technology learns of each of them, as a button of its own. The buttons are numbered
// by their slot, 0 up to buttonCount(), in the order they are read and travelled.
class DrawnButtons {
public:
    virtual ~DrawnButtons() = default;

    virtual int buttonCount() const = 0;
    virtual QString buttonName(int slot) const = 0;
    virtual QString buttonDescription(int slot) const = 0;
    // Where the button is drawn, in the widget's pixels.
    virtual QRect buttonRect(int slot) const = 0;
    // The button under `point` (in the widget's pixels); -1 for none.
    virtual int buttonAt(QPoint point) const = 0;
    // The button that has the focus while the widget has it.
    virtual int currentButton() const = 0;
    virtual bool buttonDown(int slot) const = 0;
    // Whether assistive technology may press a button, as a click on it does; and that press.
    virtual bool pressable() const { return false; }
    virtual void pressButton(int) {}
};

// Tells assistive technology that button `slot` of `widget` changed: it took the focus, was
// renamed, went down or up.
inline void TellAssistants(QWidget& widget, int slot, QAccessible::Event what) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(&widget, what);
    event.setChild(slot);
    QAccessible::updateAccessibility(&event);
}

} // namespace tambrel
