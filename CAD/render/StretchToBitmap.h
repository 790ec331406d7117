#pragma once
// A graphic drawn stretched over the whole of a bitmap: how a thumbnail or a picture file of a
// drawing is made. The bitmap's size says how large; a side left at 0 keeps the graphic's
// proportions.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

namespace ravlin {

// The size a target of W x H pixels takes for G: both sides 0 take G's size, one side 0 follows
// from the other in G's proportions (at least one pixel). G must have a width and a height.
platform::TSize StretchTargetSize(const platform::TGraphic& G, int32_t W, int32_t H);

// Sizes Target for G by StretchTargetSize (a bitmap of no pixels reads as 0 x 0). An empty graphic,
// or one without width or height, empties Target; the answer is then false and nothing should be
// drawn.
bool PrepareStretchTarget(const platform::TGraphic& G, platform::Bitmap& Target);

// PrepareStretchTarget, then G drawn over (0, 0, width, height) of Target.
void StretchGraphicToBitmap(platform::TGraphic& G, platform::Bitmap& Target);

}  // namespace ravlin
