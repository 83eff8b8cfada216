/*
 * Draws the panel's group boxes and ticked check boxes itself and leaves the rest to Fusion, the
 * base style that the proxy wraps. One scale, fixed at construction, feeds every measure, and each
 * product is rounded by the same function. Drawing a group box asks subControlRect for the frame
 * and caption, so what is painted agrees with what layouts are told. The free functions at the end
 * of the scale code let widgets find that scale through their own style.
 */
#include "window/PanelStyle.h"

#include "window/CheckMark.h"

#include <QPainter>
#include <QPen>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace tambrel {
namespace {

constexpr int kFrameTop = 6;       // the frame's top edge, through the middle of the caption
constexpr int kCaptionLeft = 5;    // the caption's gap, from the frame's left edge
constexpr int kCaptionPadding = 2; // room either side of the caption in the gap
constexpr int kLabelSpacing = 4;   // between a check box or an option button and its caption

} // namespace

PanelStyle::PanelStyle(double scale) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), scale_(scale) {}

int PanelStyle::scaled(int pixels) const { return RoundedPixels(pixels * scale_); }

int PanelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // Returned before Fusion is asked, so the spacing is scaled once: 4 becomes 5 at 125 %.
    if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) return scaled(kLabelSpacing);
    // Every measure grows with the window, so that it looks as it does at 100 %.
    const int measure = QProxyStyle::pixelMetric(metric, option, widget);
    // Zero and negative answers pass unscaled, since styles use a negative one to mean that there
    // is no value.
    return measure > 0 ? scaled(measure) : measure;
}

double PanelScale(const QWidget& widget) {
    const auto* style = dynamic_cast<const PanelStyle*>(widget.style());
    return style ? style->scale() : 1.0;
}

int Scaled(int pixels, const QWidget& widget) { return RoundedPixels(pixels * PanelScale(widget)); }

QRect PanelStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                 const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect all = box->rect;
    // At 125 % this is 7.5, rounded to 8; the contents then start at 9, just inside the line.
    const int top = scaled(kFrameTop);
    switch (part) {
    case SC_GroupBoxFrame:
        return all.adjusted(0, top, 0, 0);
    case SC_GroupBoxLabel:
        if (box->text.isEmpty()) return {};
        return {all.left() + scaled(kCaptionLeft), all.top(),
                box->fontMetrics.horizontalAdvance(box->text) + 2 * scaled(kCaptionPadding), box->fontMetrics.height()};
    case SC_GroupBoxContents:
        return all.adjusted(1, top + 1, -1, -1);
    // Other parts, such as the check box of a checkable group, get an empty rectangle.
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
    // Leaves the gap in the top edge by keeping the line out of the caption's rectangle; an empty
    // caption leaves the frame closed.
    if (!caption.isEmpty()) painter->setClipRegion(QRegion(box->rect).subtracted(caption));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(box->palette.color(QPalette::Mid), scale_));
    painter->setBrush(Qt::NoBrush);
    // The pen straddles its path, so moving in by half its width keeps the whole line inside the
    // frame: 1 pixel at 200 %, where the pen is 2 wide.
    const qreal half = scale_ / 2;
    painter->drawRoundedRect(QRectF(frame).adjusted(half, half, -half, -half), 2 * scale_, 2 * scale_);
    // Lifts the clip, which would otherwise hide the caption's text too.
    painter->restore();
    if (!caption.isEmpty())
        proxy()->drawItemText(painter, caption.adjusted(scaled(kCaptionPadding), 0, -scaled(kCaptionPadding), 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->palette,
                              box->state & State_Enabled, box->text, QPalette::WindowText);
}

void PanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option);
    // A partly checked box counts as not checked here, so Fusion draws its mark.
    const bool checked = box && (box->state & State_On) && !(box->state & State_NoChange);
    if (element != PE_IndicatorCheckBox || !checked) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionButton empty(*box);
    // Fusion sees an unchecked copy and draws the bare box; the mark then goes on top, from the
    // untouched option.
    empty.state = (empty.state & ~State_On) | State_Off;
    QProxyStyle::drawPrimitive(element, &empty, painter, widget);
    DrawCheckMark(*painter, *box);
}

} // namespace tambrel
