#include "window/CheckMark.h"

#include <QCoreApplication>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace tambrel {
namespace {

// The style's measures are at 96 dots an inch, unless the application asks for 96 always.
qreal StyleDpi(const QStyleOption& option) {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    return option.fontMetrics.fontDpi();
}
qreal DpiScaled(qreal value, qreal dpi) { return value * dpi / 96; }

// `line` made `length` long from its start. A square root in place of the library's hypotenuse,
// which would bring in another 64 KiB of the maths library; the lines here are a few pixels long,
// far from where the two differ.
void SetLength(QLineF& line, qreal length) {
    const qreal old = std::sqrt(line.dx() * line.dx() + line.dy() * line.dy());
    if (old > 0) line.setP2(QPointF(line.x1() + length * (line.dx() / old), line.y1() + length * (line.dy() / old)));
}

// True when the angle from `from` to `to`, counter-clockwise on the screen and taken between 0 and
// 360 degrees, is more than 90: what the stroker asks of an arc tangent, answered by the signs of
// the two lines' cross and dot products. Lines of no length make no angle.
bool MoreThanRightAngle(const QLineF& from, const QLineF& to) {
    if (from.isNull() || to.isNull()) return false;
    const qreal sine = from.dy() * to.dx() - from.dx() * to.dy();
    const qreal cosine = from.dx() * to.dx() + from.dy() * to.dy();
    // A turn of almost a whole circle counts as none, as the stroker counts it.
    if (cosine > 0 && std::abs(sine) <= 1e-12 * cosine) return false;
    return sine < 0 || cosine < 0;
}

// The outline of an open line of straight segments stroked `width` wide with square caps and
// bevelled joins, point for point as the toolkit's stroker makes it: one side forward, the cap at
// the end, the other side back, the cap at the start. Filled with the winding rule, it covers the
// pixels the stroke covers, by the same amounts.
class StrokeOutline {
public:
    explicit StrokeOutline(qreal width) : offset_(width / 2) { path_.setFillRule(Qt::WindingFill); }

    QPainterPath outline(std::span<const QPointF> points) {
        const QLineF forwardStart = side(points, false);
        const std::vector<QPointF> back(points.rbegin(), points.rend());
        side(back, true);
        if (!forwardStart.isNull()) join(points.front(), forwardStart, Join::Square);
        return path_;
    }

private:
    enum class Join { Bevel, Square };

    // One side along `points`; returns its first segment, moved out to the side.
    QLineF side(std::span<const QPointF> points, bool capFirst) {
        QLineF start;
        QPointF previous = points.front();
        bool first = true;
        for (const QPointF& point : points.subspan(1)) {
            QLineF line(previous, point);
            if (line.p1() == line.p2()) continue;
            QLineF normal = line.normalVector();
            SetLength(normal, offset_);
            line.translate(normal.dx(), normal.dy());
            if (first) {
                if (capFirst)
                    join(previous, line, Join::Square);
                else
                    moveTo(line.p1());
                start = line;
                first = false;
            } else {
                join(previous, line, Join::Bevel);
            }
            lineTo(line.p2());
            previous = point;
        }
        return start;
    }

    void join(const QPointF& focal, const QLineF& next, Join kind) {
        if (qFuzzyCompare(back1_.x(), next.x1()) && qFuzzyCompare(back1_.y(), next.y1())) return;
        const QLineF previous(back2_, back1_);
        if (kind == Join::Bevel) {
            const QLineF shortCut(previous.p2(), next.p1());
            if (previous.intersects(next, nullptr) == QLineF::BoundedIntersection ||
                MoreThanRightAngle(shortCut, previous))
                lineTo(focal);
            lineTo(next.p1());
            return;
        }
        QLineF before(previous);
        const qreal dot = previous.dx() * next.dx() + previous.dy() * next.dy();
        if (dot > 0)
            before = QLineF(previous.p2(), previous.p1());
        else
            before.translate(before.dx(), before.dy());
        SetLength(before, offset_);
        QLineF after(next.p2(), next.p1());
        after.translate(after.dx(), after.dy());
        SetLength(after, offset_);
        lineTo(before.p2());
        lineTo(after.p2());
        lineTo(after.p1());
    }

    void moveTo(const QPointF& point) {
        remember(point);
        path_.moveTo(point);
    }
    void lineTo(const QPointF& point) {
        remember(point);
        path_.lineTo(point);
    }
    void remember(const QPointF& point) {
        back2_ = back1_;
        back1_ = point;
    }

    qreal offset_;
    QPointF back1_, back2_; // the last two points the outline went to
    QPainterPath path_;
};

} // namespace

void DrawCheckMark(QPainter& painter, const QStyleOptionButton& option) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(0.5, 0.5);
    const QRect rect = option.rect.adjusted(0, 0, -1, -1);
    const QColor color = option.palette.text().color().darker(120);
    const qreal padding = 1 + rect.width() * 0.13; // at least one pixel
    const qreal dpi = StyleDpi(option);
    qreal width = DpiScaled(1.5, dpi);
    width = qMax<qreal>(width, 0.13 * rect.height());
    width = qMin<qreal>(width, 0.20 * rect.height());
    painter.translate(DpiScaled(-0.8, dpi), DpiScaled(0.5, dpi));
    const qreal height = rect.height(); // the box is square
    const QPointF corner = rect.topLeft();
    const std::array<QPointF, 3> mark{QPointF(padding + height * 0.11, height * 0.47) + corner,
                                      QPointF(height * 0.5, height - padding) + corner,
                                      QPointF(height - padding, padding) + corner};
    painter.fillPath(StrokeOutline(width).outline(mark), color);
    painter.restore();
}

} // namespace tambrel
