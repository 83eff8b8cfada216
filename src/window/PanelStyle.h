#pragma once

#include <QProxyStyle>

namespace tambrel {

// The Fusion style with the panel's group frames: a thin rounded line whose caption sits in a gap
// of its top edge, near the left, so a group's controls keep the room the layout gives them; and
// check boxes and option buttons whose caption sits close to the box.
class PanelStyle final : public QProxyStyle {
public:
    PanelStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

} // namespace tambrel
