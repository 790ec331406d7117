#pragma once
// What a pass draws around the drawing itself: the sheet of paper under a layout with its
// plotted window and margins, and the marker of the three axes.
namespace ravlin {

class TkwDrawingPass;

// The paper in the background colour; for a window plot the window in its colour with a dotted
// frame; the margins dashed in white on black, else in black.
void DrawPlotSheet(TkwDrawingPass& APass);
// Three axes from the origin, a quarter of the drawing long, labelled X, Y and Z.
void DrawAxes3D(TkwDrawingPass& APass);

}  // namespace ravlin
