#pragma once
// Fitting a picture into a frame with its proportions kept. Rectangles are inclusive: right and
// bottom are the last pixel column and row inside.
#include <QRect>

namespace qeldesk {

// The picture's rectangle scaled to fill the frame's height or width, whichever is reached
// first; with centre set it sits in the middle of the other side. Empty at the frame's corner
// when either has no pixels.
QRect FitRectKeepAspect(const QRect& frame, const QRect& picture, bool centre);

}  // namespace qeldesk
