/*
 * Paints a label from a picture kept for each caption text, made at that text's first paint; a
 * change of size, font, palette, style or enabled state drops them all.
 */
#include "window/CaptionLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace tambrel {

void CaptionLabel::paintEvent(QPaintEvent*) {
    auto picture = drawn_.constFind(text());
    if (picture == drawn_.constEnd()) {
        const qreal ratio = devicePixelRatioF();
        // The size is in physical pixels: at a ratio of 1.5 a label of 40 by 20 needs 60 by 30.
        // Setting the ratio lets the painter go on in label coordinates.
        QPixmap drawn(size() * ratio);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(palette().color(backgroundRole()));
        QPainter painter(&drawn);
        painter.setFont(font());
        style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), text(), foregroundRole());
        painter.end();
        picture = drawn_.insert(text(), drawn);
    }
    QPainter(this).drawPixmap(0, 0, *picture);
}

void CaptionLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        drawn_.clear();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void CaptionLabel::resizeEvent(QResizeEvent* event) {
    drawn_.clear();
    QLabel::resizeEvent(event);
}

} // namespace tambrel
