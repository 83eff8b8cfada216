#pragma once

class QPainter;
class QStyleOptionButton;

namespace tambrel {

// The mark in a checked box, exactly as the Fusion style draws it, pixel for pixel, but filled
// as the outline of its stroke rather than stroked: the style's stroker measures the angle of
// each join with an arc tangent, and that one call keeps a further 128 KiB of the maths library
// in the panel's memory for a mark of two short lines. Draws into `option`'s rect, after the
// box itself was drawn unchecked.
void DrawCheckMark(QPainter& painter, const QStyleOptionButton& option);

} // namespace tambrel
