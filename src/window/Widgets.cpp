#include "window/Widgets.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QWheelEvent>

#include <utility>

#include "window/Accessibility.h"
#include "window/PanelStyle.h"

namespace tambrel {

bool TakesTheMouse(const QEvent& event) {
    switch (event.type()) {
    case QEvent::FocusOut: {
        // Tabbing away leaves the mouse where it is.
        const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
        return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
    }
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        return true;
    default:
        return false;
    }
}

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
    // The wheel moves the thumb the way it turns: up moves a vertical thumb up, towards Min. The
    // keys are mapped in keyPressEvent and do not depend on this.
    setInvertedControls(vertical);
    mirror();
    connect(this, &QSlider::valueChanged, this, [this](int value) { model_.userMove(value, input_); });
    connect(&pageRepeat_, &QTimer::timeout, this, &PanelSlider::repeatPaging);
}

QAbstractSlider::SliderAction PanelSlider::pageTowards(QPoint point) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool vertical = orientation() == Qt::Vertical;
    const int at = vertical ? point.y() : point.x();
    // Min lies at the top of a vertical slider and at the left of a horizontal one.
    if (at < (vertical ? handle.top() : handle.left())) return SliderPageStepSub;
    if (at > (vertical ? handle.bottom() : handle.right())) return SliderPageStepAdd;
    return SliderNoAction;
}

void PanelSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // No fill from Min to the thumb: on an envelope slider, whose Min is at the top, a full bar
    // would mean the synthesizer gets 0. A plain groove, and marks that do not light up on hover.
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const bool vertical = orientation() == Qt::Vertical;
    const int thickness = Scaled(4, *this);
    QRect track = vertical ? QRect(groove.center().x() - thickness / 2, groove.top(), thickness, groove.height())
                           : QRect(groove.left(), groove.center().y() - thickness / 2, groove.width(), thickness);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(palette().color(QPalette::Window).darker(110));
    painter.drawRoundedRect(track.adjusted(0, 0, -1, -1), PanelScale(*this), PanelScale(*this));

    option.subControls = QStyle::SC_SliderHandle | QStyle::SC_SliderTickmarks;
    option.state &= ~QStyle::State_MouseOver;
    if (!isSliderDown()) option.activeSubControls = QStyle::SC_None;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

bool PanelSlider::event(QEvent* event) {
    if (TakesTheMouse(*event)) releaseTheTakenMouse();
    return QSlider::event(event);
}

bool PanelSlider::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* shown = qobject_cast<QWidget*>(watched);
        if (shown && shown->isWindow() && shown->windowType() == Qt::Popup) releaseTheTakenMouse();
    }
    return false;
}

void PanelSlider::releaseTheTakenMouse() {
    if (!held_) return;
    // Through the event filters, as a real release goes: whatever follows the gesture ends it too.
    const QPointF at = mapFromGlobal(QCursor::pos());
    QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
}

void PanelSlider::mousePressEvent(QMouseEvent* event) {
    if (!std::exchange(held_, true)) qApp->installEventFilter(this);
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        // Any button raises Click when it is let go; only the left one moves the thumb.
        event->accept();
        return;
    }
    const SliderAction action = event->button() == Qt::LeftButton ? pageTowards(point) : SliderNoAction;
    if (action == SliderNoAction) return QSlider::mousePressEvent(event);
    // A press beside the thumb, anywhere across the slider, pages towards it, and keeps paging
    // while the button is held until the thumb reaches the pointer.
    event->accept();
    pagePoint_ = point;
    triggerAction(action);
    pageRepeat_.start(500);
}

void PanelSlider::repeatPaging() {
    const SliderAction action = pageTowards(pagePoint_);
    if (action == SliderNoAction) return pageRepeat_.stop();
    triggerAction(action);
    pageRepeat_.start(50);
}

void PanelSlider::mirror() {
    {
        const QSignalBlocker blocker(this);
        setValue(model_.Value());
    }
    refreshTip();
    TellAssistantsTheValue(*this);
}

void PanelSlider::setSentValueByAssistant(int sent) {
    // An envelope slider, Min at the top, sends 127 minus its value.
    const int value = invertedAppearance() ? minimum() + maximum() - sent : sent;
    input_ = SliderInput::KeysOrWheel;
    setValue(value);
    input_ = SliderInput::Mouse;
}

void PanelSlider::setTipText(std::function<QString()> tipText) {
    tipText_ = std::move(tipText);
    refreshTip();
}

void PanelSlider::refreshTip() {
    if (!tipText_) return;
    setToolTip(tipText_());
    // While the thumb is dragged the tip follows the value.
    if (isSliderDown()) QToolTip::showText(QCursor::pos(), toolTip(), this);
}

void PanelSlider::keyPressEvent(QKeyEvent* event) {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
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
    pageRepeat_.stop();
    QSlider::mouseReleaseEvent(event);
    // The last button let go: Click, once per press, even when the mouse was taken before.
    if (event->buttons() != Qt::NoButton || !std::exchange(held_, false)) return;
    qApp->removeEventFilter(this);
    model_.userClick();
}

} // namespace tambrel
