#pragma once
// What a pass draws around the drawing itself: the sheet of paper under a layout with its
// plotted window and margins, and the marker of the three axes.
#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

class TkwDrawingPass;

// The paper in the background colour; for a window plot the window in its colour with a dotted
// frame; the margins dashed in white on black, else in black.
void DrawPlotSheet(TkwDrawingPass& APass);
// The device box of what a plot prints, one pixel wider all round: the printable area of a window
// plot, else the area inside the margins. False when the current layout has no plot settings.
bool PlotClipRect(const TkwDrawingPass& APass, platform::TRect& ARect);
// Three axes from the origin, a quarter of the drawing long, labelled X, Y and Z.
void DrawAxes3D(TkwDrawingPass& APass);

}  // namespace ravlin
