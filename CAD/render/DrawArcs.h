#pragma once
// Circles, arcs and ellipses as the device's own ellipses and arcs, when the image asks for it
// and the curve stays an upright ellipse on the device: a flat, solid curve in the drawing's
// plane, seen straight down, under a matrix that neither turns nor shears.
namespace ravlin {

class TkwCADBasePolyline;
class TkwDrawingPass;
class TkwDXFEntity;

// False, with nothing drawn, when the curve has to be drawn from its points.
bool DrawDeviceCurve(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                     const TkwCADBasePolyline& ACurve);

}  // namespace ravlin
