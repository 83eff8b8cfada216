#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QTimer>

#include <functional>

#include "panel/Controls.h"

namespace tambrel {

// A slider that forwards the user's moves and clicks to its model. Left, Up and PageUp move
// towards Min, Right, Down and PageDown towards Max, Home and End to Min and Max, so a vertical
// thumb (Min at the top) moves the way the arrow points. A click on the track pages towards the
// click. When something takes the mouse while a button is down on the slider (a popup menu,
// another window becoming active, the window hiding), its release never comes: the slider is
// released then, Click included.
class PanelSlider final : public QSlider {
public:
    PanelSlider(Slider& model, QWidget* parent);
    void mirror();
    // The tip that shows while the pointer rests on the slider or drags its thumb ("A 119").
    void setTipText(std::function<QString()> tipText);
    // The number that the slider's message carries now, which assistive technology reads as its
    // value; the slider's own value until set.
    void setSentValue(std::function<int()> sentValue) { sentValue_ = std::move(sentValue); }
    int sentValue() const { return sentValue_ ? sentValue_() : value(); }
    // A value set by assistive technology, in the numbers the slider sends; it moves the thumb as
    // the keys do.
    void setSentValueByAssistant(int sent);

protected:
    bool event(QEvent* event) override;
    // While a button is down here: a popup that opens takes the mouse, wherever the focus is.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTip();
    // The page step towards `point`, or none when the thumb is under it.
    SliderAction pageTowards(QPoint point) const;
    void repeatPaging();
    // The mouse was taken while a button was down here: the release that will not come.
    void releaseTheTakenMouse();

    Slider& model_;
    std::function<QString()> tipText_;
    std::function<int()> sentValue_;
    SliderInput input_ = SliderInput::Mouse;
    QTimer pageRepeat_;
    QPoint pagePoint_;
    bool held_ = false; // a mouse button went down here and its release has not come
};

// A check box or option button whose state only the model changes: a click asks the model,
// and the model's new state is mirrored back.
template <typename Base> class ModelDrivenButton final : public Base {
public:
    using Base::Base;

protected:
    void nextCheckState() override {}
};

// Whether `event` tells a widget that the mouse was taken from it: a popup opened or another
// window became active (focus lost for either), or the widget hid. A button down on the widget
// then never sees its release.
bool TakesTheMouse(const QEvent& event);

} // namespace tambrel
