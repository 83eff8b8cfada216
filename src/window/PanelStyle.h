#pragma once

#include <QProxyStyle>

namespace tambrel {

// The Fusion style with the panel's group frames: a thin rounded line whose caption sits in a gap
// of its top edge, near the left, so a group's controls keep the room the layout gives them; and
// check boxes and option buttons whose caption sits close to the box. A check box's mark is filled
// rather than stroked (see CheckMark), the same pixels.
class PanelStyle final : public QProxyStyle {
public:
    // At `scale` times its size (1 is the layout's own): every measure of the style scaled.
    explicit PanelStyle(double scale = 1.0);
    double scale() const { return scale_; }
    // A length in pixels of the panel at 100 %, at the style's scale.
    int scaled(int pixels) const;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    double scale_;
};

// Pixels to the nearest whole one, a half away from zero: what the panel's sizes are rounded
// with at every scale. Worked out here rather than by the maths library, whose code the panel
// would keep in memory for this alone.
constexpr int RoundedPixels(double pixels) {
    const int whole = static_cast<int>(pixels); // toward zero
    const double fraction = pixels - whole;
    return fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole;
}

// The scale at which `widget` is drawn: its style's, 1 for another style.
double PanelScale(const QWidget& widget);
// A length in pixels of the panel at 100 %, at the scale `widget` is drawn at.
int Scaled(int pixels, const QWidget& widget);

} // namespace tambrel
