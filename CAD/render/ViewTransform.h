#pragma once
// The arithmetic of the view: fitting a drawing to a device rectangle, turning it by whole or
// partial turns, the standard 3-D views, the clipping box and the way back from a device position
// to drawing coordinates. The drawing image keeps the state; these functions hold no state.
#include <span>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/render/ImageTypes.h"

namespace ravlin {

// The draw matrix that maps the extents E (seen through the rotation Rot) onto the device
// rectangle, with Offset landing on the rectangle's centre. With Stretch off the aspect is kept.
TFMatrix FitDrawMatrix(const TFMatrix& Rot, const TFRect& E, const TFPoint& Offset, double Left,
                       double Top, double Right, double Bottom, bool Stretch, bool ReverseY);

// An angle in degrees less its whole turns.
double ReduceByWholeTurns(double Angle);
// Whether turning by Angle (degrees, already reduced) leaves the drawing off the quarter turns.
bool IsBadRotationStep(TkwAxes Axis, double Angle);
// Rotation about an axis by degrees, with rounding residue below 1e-15 made 0.
TFMatrix AxisRotationDeg(TkwAxes Axis, double Angle);

struct TkwAxisTurn {
    TkwAxes Axis;
    double Angle;
};
// The turns that make a standard view from the identity (the default view starts from the
// drawing's own view twist instead).
std::span<const TkwAxisTurn> StandardViewTurns(TkwDXFViewDirection View);

// The rectangle the whole drawing is fitted to so that the clipping box C (relative to the
// extents E) fills the target T. Without a clipping box that is T itself.
TRect ClippedDeviceRect(const TRect& T, const TFRect& E, const TFRect* C);

// A box mapped onto a device rectangle that has the size of the extents and their top-left
// corner, made relative to that corner as the clipping box keeps it (Top and Bottom counted
// downward).
TFRect ClippingBoxFromDevice(const TFRect& DeviceBox, const TFRect& Extents);

// The margin each side adds to the fractions of GetCADCoords.
struct TkwFractionMargins {
    double X = 0, Y = 0;
};
// The drawing point under a device position given as fractions of the drawing's box on the
// device (X from the left, Y from the bottom). Box is the layout box, Rot its rotation. The
// answer is (0, 0, 0) when the box is bad or has no size on the device.
TFPoint CADCoordsAt(const TFRect& Box, const TFMatrix& Rot, const TkwFractionMargins& Margins,
                    double AXScaled, double AYScaled);

// The angle in degrees of the rotation's first axis about Z.
double ViewTwistAngle(const TFMatrix& Rot);

}  // namespace ravlin
