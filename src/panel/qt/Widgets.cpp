/*
 * Qt widgets that turn the user's input into calls on the panel's controls. The slider reports a
 * changed value together with the input it came from, and takes the model's value back through
 * mirror() without reporting it again. The key button bypasses Qt's own press handling, so that
 * presses and releases of different mouse buttons reach the button array separately.
 */
#include "panel/qt/Widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace tambrel {

PanelSlider::PanelSlider(Slider& model, QWidget* parent) : QSlider(parent), model_(model) {
    const auto& r = model.range();
    const bool vertical = r.orientation == Orientation::Vertical;
    setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    setRange(r.min, r.max);
    setSingleStep(r.smallChange);
    setPageStep(r.largeChange);
    setTickInterval(r.tickFrequency);
    setTickPosition(vertical ? QSlider::TicksRight : QSlider::TicksBelow);
    setInvertedAppearance(vertical); // Min at the top
    mirror();
    // Connected last, because setRange can move the value into the range and emit valueChanged,
    // which must not reach the model as a user's move.
    connect(this, &QSlider::valueChanged, this, [this](int value) { model_.userMove(value, input_); });
}

void PanelSlider::mirror() {
    const QSignalBlocker blocker(this);
    setValue(model_.Value());
}

void PanelSlider::keyPressEvent(QKeyEvent* event) {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    // Left and Up step towards the minimum, which a vertical slider shows at its top, so the
    // handle moves the way the arrow points.
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        action = SliderToMaximum;
        break;
    default:
        event->ignore();
        return;
    }
    // triggerAction emits valueChanged before it returns, so input_ needs to differ only around
    // the call. At an end of the range the value stays and no move is reported.
    input_ = SliderInput::KeysOrWheel;
    triggerAction(action);
    input_ = SliderInput::Mouse;
    event->accept();
}

void PanelSlider::wheelEvent(QWheelEvent* event) {
    input_ = SliderInput::KeysOrWheel;
    QSlider::wheelEvent(event);
    input_ = SliderInput::Mouse;
}

void PanelSlider::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    // buttons() no longer holds the button just released: with left and right down, the first
    // release reports no click, the second does.
    if (event->buttons() == Qt::NoButton) model_.userClick();
}

KeyButton::KeyButton(ButtonArray& keys, int index, QWidget* parent)
    : QPushButton(parent), keys_(keys), index_(index) {}

void KeyButton::mousePressEvent(QMouseEvent* event) {
    ++buttonsDown_;
    setDown(true);
    event->accept();
    keys_.userMouseDown(index_);
}

void KeyButton::mouseReleaseEvent(QMouseEvent* event) {
    // The button looks pressed until the last mouse button is up. A release without a counted
    // press leaves the count at 0 but is still passed on.
    if (buttonsDown_ > 0) --buttonsDown_;
    if (buttonsDown_ == 0) setDown(false);
    event->accept();
    keys_.userMouseUp(index_);
}

void KeyButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void KeyButton::keyPressEvent(QKeyEvent* event) {
    // Space would make QPushButton press and click itself, changing the look apart from
    // buttonsDown_.
    if (event->key() == Qt::Key_Space) return event->accept();
    QPushButton::keyPressEvent(event);
}

void KeyButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) return event->accept();
    QPushButton::keyReleaseEvent(event);
}

} // namespace tambrel
