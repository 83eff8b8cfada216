#include "window/PanelStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

namespace tambrel {
namespace {

constexpr int kFrameTop = 6;       // the frame's top edge, through the middle of the caption
constexpr int kCaptionLeft = 5;    // the caption's gap, from the frame's left edge
constexpr int kCaptionPadding = 2; // room either side of the caption in the gap
constexpr int kLabelSpacing = 4;   // between a check box or an option button and its caption

} // namespace

PanelStyle::PanelStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int PanelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) return kLabelSpacing;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect PanelStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                 const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect all = box->rect;
    switch (part) {
    case SC_GroupBoxFrame:
        return all.adjusted(0, kFrameTop, 0, 0);
    case SC_GroupBoxLabel:
        if (box->text.isEmpty()) return {};
        return {all.left() + kCaptionLeft, all.top(),
                box->fontMetrics.horizontalAdvance(box->text) + 2 * kCaptionPadding, box->fontMetrics.height()};
    case SC_GroupBoxContents:
        return all.adjusted(1, kFrameTop + 1, -1, -1);
    default:
        return {};
    }
}

void PanelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
    const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
    painter->save();
    if (!caption.isEmpty()) painter->setClipRegion(QRegion(box->rect).subtracted(caption));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(box->palette.color(QPalette::Mid));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
    if (!caption.isEmpty())
        proxy()->drawItemText(painter, caption.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->palette,
                              box->state & State_Enabled, box->text, QPalette::WindowText);
}

} // namespace tambrel
