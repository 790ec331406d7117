#include "CAD/render/DrawArcs.h"

#include <array>
#include <cmath>

#include "CAD/base/VectorMath.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Circles.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/ViewState.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;

// The half axes of the curve along X and Y in drawing units.
struct UprightAxes {
    double X = 0, Y = 0;
};

// Whether the pass and the image let curves go to the device as ellipses at all.
bool DeviceCurvesAllowed(const TkwDrawingPass& APass) {
    TkwCADImage& image = APass.Image();
    if (!image.UseWinEllipse() || image.IsIterator() || !APass.FCanvas) return false;
    if (image.IsDrawingRotated()) return false;
    const TkwLines* lines = APass.EntityLines();
    if (lines && !lines->IsSolid()) return false;
    const TFMatrix& m = APass.Params().Matrix;
    if (m.EX.Y != 0 || m.EY.X != 0) return false;
    TkwDXFConverter* converter = image.Converter();
    if (!converter) return false;
    const TFPoint view = GetVPort(*converter);
    return view.X == 0 && view.Y == 0 && view.Z > 0;
}

// The axes of a circle, an arc, or an ellipse whose major axis runs along X or Y; the kind
// tells the class (a cast that fails walks the class tree, for every circle of a drawing).
bool AxesOf(const TkwCADBasePolyline& ACurve, UprightAxes& AAxes) {
    if (ACurve.EntType() == ceEllipse) {
        const auto* ellipse = static_cast<const TkwDXFEllipse*>(&ACurve);
        const TFPoint major = ellipse->RadPt();
        const double length = std::hypot(major.X, major.Y);
        const double minor = length * std::fabs(ellipse->Ratio());
        if (length == 0 || std::fabs(major.Z) > 1e-9 * length) return false;
        if (std::fabs(major.Y) <= 1e-9 * length) {
            AAxes = {length, minor};
        } else if (std::fabs(major.X) <= 1e-9 * length) {
            AAxes = {minor, length};
        } else {
            return false;
        }
        return true;
    }
    const double radius = static_cast<const TkwDXFCircle&>(ACurve).Radius();
    AAxes = {radius, radius};
    return true;
}

}  // namespace

bool DrawDeviceCurve(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                     const TkwCADBasePolyline& ACurve) {
    const TkwCADEntities kind = ACurve.EntType();
    if (kind != ceCircle && kind != ceArc && kind != ceEllipse) return false;
    if (ACurve.IsPolyZThickness() || ACurve.HasExtrusion() || !ACurve.HasSegment()) return false;
    UprightAxes axes;
    if (!DeviceCurvesAllowed(APass) || !AxesOf(ACurve, axes)) return false;
    const TFMatrix& m = APass.Params().Matrix;
    const DevicePoint c = APass.GetPoint(ACurve.Point());
    const double rx = std::round(std::fabs(axes.X * m.EX.X));
    const double ry = std::round(std::fabs(axes.Y * m.EY.Y));
    // Past this the device's integer box would overflow; the points stay exact there.
    if (rx > 1e8 || ry > 1e8) return false;
    const platform::TRect box{int32_t(c.X - rx), int32_t(c.Y - ry), int32_t(c.X + rx + 1),
                              int32_t(c.Y + ry + 1)};
    if (ACurve.Closed()) {
        APass.Pens.SetColor(0, ctBrushClear);
        APass.FCanvas->Ellipse(box);
        if (Canvas* pick = APass.PickCanvas()) {
            pick->SetBrushStyle(platform::bsClear);
            pick->Ellipse(box);
        }
        return true;
    }
    const DevicePoint start = APass.GetPoint(ACurve.GetPolyPoint(0));
    const DevicePoint end = APass.GetPoint(ACurve.GetPolyPoint(ACurve.PointCount() - 1));
    // Start and end on one pixel would make the device draw the whole ellipse.
    if (SameDevicePoint(start, end)) return false;
    // The device runs counter-clockwise as seen; a matrix that mirrors turns the sense round.
    const bool mirrored = m.EX.X * m.EY.Y < 0;
    const DevicePoint from = mirrored ? end : start, to = mirrored ? start : end;
    APass.OutArc(AEntity, {box.Left, box.Top, box.Right, box.Bottom, from.X, from.Y, to.X, to.Y});
    return true;
}

}  // namespace ravlin
