/*
 * Works out how a rotated drawing lands on a device rectangle, and goes back from a device
 * position to a drawing point. FitDrawMatrix joins rotation, scale and translation in one matrix,
 * while CADCoordsAt undoes a pure rotation about the box's centre. The clipping functions form a
 * pair: ClippingBoxFromDevice makes a box relative to the extents' corner, the form in which
 * ClippedDeviceRect reads its C.
 */
#include "CAD/render/ViewTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"

namespace ravlin {

namespace {

// Nearest, ties to even, saturated to the integer range.
int32_t RoundToInt(double v) {
    // NaN fails both range tests below and would reach the cast, which is undefined for it as for
    // values out of range.
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// Minus the angle, in degrees, whose cosine is 1/sqrt(3): after an odd multiple of 45 about Z,
// this tilt shortens the three axes equally.
constexpr double kIsoTilt = -54.735610317245345688;

constexpr TkwAxisTurn kBottom[] = {{axisY, 180}};
constexpr TkwAxisTurn kLeft[] = {{axisY, 90}, {axisZ, 90}};
constexpr TkwAxisTurn kRight[] = {{axisY, -90}, {axisZ, -90}};
constexpr TkwAxisTurn kFront[] = {{axisX, -90}};
constexpr TkwAxisTurn kBack[] = {{axisX, 90}, {axisZ, 180}};
constexpr TkwAxisTurn kSWIso[] = {{axisZ, 45}, {axisX, kIsoTilt}};
constexpr TkwAxisTurn kSEIso[] = {{axisZ, -45}, {axisX, kIsoTilt}};
constexpr TkwAxisTurn kNWIso[] = {{axisZ, 135}, {axisX, kIsoTilt}};
constexpr TkwAxisTurn kNEIso[] = {{axisZ, -135}, {axisX, kIsoTilt}};
constexpr TkwAxisTurn kDecard[] = {{axisX, 0}, {axisY, 0}, {axisZ, 0}};
constexpr TkwAxisTurn kGeodezik[] = {{axisX, 0}, {axisY, -180}, {axisZ, -90}};

}  // namespace

TFMatrix FitDrawMatrix(const TFMatrix& Rot, const TFRect& E, const TFPoint& Offset, double Left,
                       double Top, double Right, double Bottom, bool Stretch, bool ReverseY) {
    double w = Right - Left, h = Bottom - Top;
    // Written as a negated test so that NaN, as well as a zero or reversed side, becomes 1.
    if (!(w > 0)) w = 1;
    if (!(h > 0)) h = 1;
    const double ex = E.Right - E.Left, ey = E.Top - E.Bottom;
    double sx = ex != 0 ? w / ex : 1;
    double sy = ey != 0 ? h / ey : 1;
    // The smaller factor fits both sides: extents of 50 x 50 on 200 x 100 give 4 and 2, so 2 is
    // used. Depth takes the smaller one too, before Y is flipped, so the flip leaves its sign
    // alone.
    if (!Stretch) sx = sy = std::fabs(sx) <= std::fabs(sy) ? sx : sy;
    const double sz = std::fabs(sy) >= std::fabs(sx) ? sx : sy;
    if (ReverseY) sy = -sy;
    TFMatrix m = ApplyScaleToMatrix(Rot, {sx, sy, sz});
    const TFPoint o = TransformFPoint(Offset, m);
    m.E0 = {(Left + Right) / 2 - o.X, (Top + Bottom) / 2 - o.Y, -o.Z};
    return m;
}

double ReduceByWholeTurns(double Angle) {
    // Truncation keeps the sign: 765 gives 45 and -450 gives -90.
    return Angle - std::trunc(Angle / 360) * 360;
}

bool IsBadRotationStep(TkwAxes Axis, double Angle) {
    if (Axis != axisZ) return Angle != 0;
    // Rounded to whole degrees first, so 90.3 still counts as a quarter turn; about X or Y even a
    // tiny angle is bad.
    return std::fmod(std::nearbyint(std::fabs(Angle)), 90) != 0;
}

TFMatrix AxisRotationDeg(TkwAxes Axis, double Angle) {
    TFMatrix m = MakeAxisRotationMatrix(Axis, 1e-15, Angle * std::numbers::pi / 180);
    for (int i = 0; i < 12; ++i)
        if (std::fabs(m.V(i)) < 1e-15) m.V(i) = 0;
    return m;
}

std::span<const TkwAxisTurn> StandardViewTurns(TkwDXFViewDirection View) {
    switch (View) {
        case vdBottom:
            return kBottom;
        case vdLeft:
            return kLeft;
        case vdRight:
            return kRight;
        case vdFront:
            return kFront;
        case vdBack:
            return kBack;
        case vdSWIsometric:
            return kSWIso;
        case vdSEIsometric:
            return kSEIso;
        case vdNWIsometric:
            return kNWIso;
        case vdNEIsometric:
            return kNEIso;
        case vdDecard:
            return kDecard;
        case vdGeodezik:
            return kGeodezik;
        case vdDefault:
        case vdTop:
            break;
    }
    // The top view is the identity itself, so it needs no turns and shares the empty answer with
    // the default view.
    return {};
}

TRect ClippedDeviceRect(const TRect& T, const TFRect& E, const TFRect* C) {
    if (!C) return T;
    const double tw = double(T.Right) - T.Left, th = double(T.Bottom) - T.Top;
    const double cw = C->Right - C->Left, ch = C->Bottom - C->Top;
    // A side of no size keeps the factor before it, so nothing divides by zero.
    const double kx = cw != 0 ? tw / cw : 1;
    const double ky = ch != 0 ? th / ch : kx;
    TRect r;
    // With T from 0 to 100, C from 10 to 60 and extents 200 wide, kx is 2 and the result runs from
    // -20 to 380, which puts C exactly on T. Right is built from the rounded Left, so the width is
    // rounded on its own.
    r.Left = RoundToInt(T.Left - std::nearbyint(C->Left * kx));
    r.Right = RoundToInt(r.Left + std::nearbyint((E.Right - E.Left) * kx));
    r.Top = RoundToInt(T.Top - std::nearbyint(C->Top * ky));
    r.Bottom = RoundToInt(r.Top + std::nearbyint((E.Top - E.Bottom) * std::fabs(ky)));
    return r;
}

TFRect ClippingBoxFromDevice(const TFRect& DeviceBox, const TFRect& Extents) {
    // Device Y grows downward: the box's larger Y is its visual bottom.
    const double top = DeviceBox.Bottom, bottom = DeviceBox.Top;
    TFRect r;
    r.Left = DeviceBox.Left - Extents.Left;
    r.Top = top - Extents.Top;
    r.Right = r.Left + (DeviceBox.Right - DeviceBox.Left);
    r.Bottom = r.Top + (bottom - top);
    return r;
}

TFPoint CADCoordsAt(const TFRect& Box, const TFMatrix& Rot, const TkwFractionMargins& Margins,
                    double AXScaled, double AYScaled) {
    if (IsBadFRect(Box)) return {};
    // Widens the fraction about the middle: with a margin of 0.1, 0 becomes -0.1, 0.5 stays and 1
    // becomes 1.1.
    const double x = (2 * Margins.X + 1) * AXScaled - Margins.X;
    const double y = (2 * Margins.Y + 1) * AYScaled - Margins.Y;
    // The drawing axis that lies along the line of sight: Z normally, X or Y for side views.
    int axis = 2;
    if (std::fabs(std::fabs(Rot.EX.Z) - 1) < 1e-6)
        axis = 0;
    else if (std::fabs(std::fabs(Rot.EY.Z) - 1) < 1e-6)
        axis = 1;
    const TFPoint size{Box.Right - Box.Left, Box.Top - Box.Bottom, Box.Z2 - Box.Z1};
    double pw = 0, ph = 0;
    for (int i = 0; i < 3; ++i) {
        if (i == axis) continue;
        pw += std::fabs(size.V(i) * Rot.Row(i).X);
        ph += std::fabs(size.V(i) * Rot.Row(i).Y);
    }
    if (pw == 0 || ph == 0) return {};
    // The transpose undoes Rot only while Rot is a pure rotation, without scale.
    const TFMatrix back = GetTransposedMatrix(Rot);
    TFPoint p = TransformVector({(x - 0.5) * pw, (y - 0.5) * ph, 0}, back);
    const TFPoint d = TransformVector({0, 0, 1}, back);
    // Slides the point along the line of sight to the plane through the box's centre, across the
    // chosen axis; that coordinate is then set to 0. In a plan view of a 200 x 100 box from the
    // origin, (0.75, 0.5) gives (150, 50, 0).
    const double t = d.V(axis) != 0 ? -p.V(axis) / d.V(axis) : 0;
    TFPoint r{(Box.Left + Box.Right) / 2 + p.X + t * d.X,
              (Box.Top + Box.Bottom) / 2 + p.Y + t * d.Y, (Box.Z1 + Box.Z2) / 2 + p.Z + t * d.Z};
    r.V(axis) = 0;
    return r;
}

double ViewTwistAngle(const TFMatrix& Rot) {
    // Rounding can push the cosine just past 1, where acos gives NaN. As acos covers only 0 to
    // 180, the sign comes from EX.Y: (0, -1) gives -90.
    const double c = std::clamp(Rot.EX.X, -1.0, 1.0);
    const double a = std::acos(c) * 180 / std::numbers::pi;
    return Rot.EX.Y < 0 ? -a : a;
}

}  // namespace ravlin
