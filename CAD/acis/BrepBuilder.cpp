// Handing the faces and edges of a parsed tree to the mesher, as the records its entries take.
#include <vector>

#include "CAD/acis/BrepModel.h"

namespace ravlin {

namespace {

// Borrows the vector's storage as a count, an element size and a pointer, with no copy: three
// doubles give 3, 8 and the address of the first. The vector must outlive the mesher call and must
// not grow before it. An empty one goes over as count 0 with a null pointer.
template <class T>
TkwTolvaneArray BuilderArray(const std::vector<T>& items) {
    return {static_cast<int32_t>(items.size()), static_cast<int32_t>(sizeof(T)),
            items.empty() ? nullptr : items.data()};
}

// Degree, periodic flag and knots of one spline direction; the caller adds the points.
TkwTolvaneBSplineDesc BuilderKnots(int32_t degree, int32_t closure,
                                   const std::vector<double>& knots,
                                   const std::vector<int32_t>& multiplicities) {
    TkwTolvaneBSplineDesc desc;
    desc.Degree = degree;
    // Only index 2 sets the flag. Open (0), closed (1), unknown (3) and an unrecognised word (-1)
    // all go over as not periodic.
    desc.Periodic = closure == kBrepClosurePeriodic ? 1 : 0;
    desc.Zero = 0;
    desc.Knots = BuilderArray(knots);
    desc.Multiplicities = BuilderArray(multiplicities);
    return desc;
}

// The edge's own sense and the coedge's sense travel as two separate values. Points and parameters
// stay in the edge's order even when either is reversed; nothing is swapped or combined here.
TkwTolvaneEdgePart BuilderEdgePart(const TkwBrepEdge& edge, int32_t orientation) {
    TkwTolvaneEdgePart part{};
    part.StartParam = edge.StartParam();
    part.EndParam = edge.EndParam();
    part.StartPoint = edge.FPointA;
    part.EndPoint = edge.FPointB;
    part.EdgeOrientation = edge.Orientation();
    part.CoedgeOrientation = orientation;
    return part;
}

}  // namespace

// Frees the handle only when FContext holds one. The body runs before the members are destroyed,
// so the loops and the surface still exist during the call, and since tree objects cannot be
// copied, no copy of the face can free the handle again.
TkwBrepFace::~TkwBrepFace() {
    if (FContext.Context) SafeFreeContext(&FContext);
}

// The type tag picks the branch and the static_cast relies on it, so a surface class must return
// the tag of its own type. Each record is a local that lives for one call, and the spline arrays
// point into the face's surface, which must stay unchanged until the call returns.
bool TkwBrepRoot::AddSurfaceToBrepBuilder(PkwContext context, const TkwBrepFace& face) const {
    const TkwBrepSurface* surface = face.Sufface();
    if (!surface) return false;
    const int32_t orientation = face.Orientation();
    int32_t result = -1;
    switch (surface->BrepEntType()) {
        case sePlaneSurface: {
            const auto& s = static_cast<const TkwBrepPlaneSurface&>(*surface);
            TkwTolvanePlane plane{};
            plane.RootPoint = s.FRootPoint;
            plane.Normal = s.FNormal;
            plane.UDeriv = s.FUDeriv;
            plane.ReverseV = s.FReverseV ? 1 : 0;
            plane.FaceOrientation = orientation;
            result = SafeAddPlaneSurface(context, &plane);
            break;
        }
        // The base ellipse supplies centre, normal, major axis and ratio. Its parameter range and
        // the cone's FUParamScale are parsed but not handed over.
        case seConeSurface: {
            const auto& s = static_cast<const TkwBrepConeSurface&>(*surface);
            TkwTolvaneCone cone{};
            cone.Center = s.Base().FCenter;
            cone.Normal = s.Base().FNormal;
            cone.MajorAxis = s.Base().FMajorAxis;
            cone.RadiusRatio = s.Base().FRadiusRatio;
            cone.SineAngle = s.FSineAngle;
            cone.CosineAngle = s.FCosineAngle;
            cone.ReverseU = s.FReverseU ? 1 : 0;
            cone.FaceOrientation = orientation;
            result = SafeAddConeSurface(context, &cone);
            break;
        }
        case seSphereSurface: {
            const auto& s = static_cast<const TkwBrepSphereSurface&>(*surface);
            TkwTolvaneSphere sphere{};
            sphere.Center = s.FCenter;
            sphere.Radius = s.FRadius;
            sphere.UVOridir = s.FUVOridir;
            sphere.PoleDir = s.FPoleDir;
            sphere.ReverseV = s.FReverseV ? 1 : 0;
            sphere.FaceOrientation = orientation;
            result = SafeAddSphereSurface(context, &sphere);
            break;
        }
        case seTorusSurface: {
            const auto& s = static_cast<const TkwBrepTorusSurface&>(*surface);
            TkwTolvaneTorus torus{};
            torus.Center = s.FCenter;
            torus.Normal = s.FNormal;
            torus.MajorRadius = s.FMajorRadius;
            torus.MinorRadius = s.FMinorRadius;
            torus.UVOridir = s.FUVOridir;
            torus.ReverseV = s.FReverseV ? 1 : 0;
            torus.FaceOrientation = orientation;
            result = SafeAddTorusSurface(context, &torus);
            break;
        }
        case seExactSplineSurface: {
            const auto& s = static_cast<const TkwBrepExactSplineSurface&>(*surface);
            const TkwBrepBs3Surface& u = s.Bs3SurfaceU();
            const TkwBrepBs3Surface& v = s.Bs3SurfaceV();
            TkwTolvaneSplineSurface spline;
            spline.U = BuilderKnots(u.FDegree, u.FIdentClosere, u.FKnots, u.FMultiplicities);
            spline.V = BuilderKnots(v.FDegree, v.FIdentClosere, v.FKnots, v.FMultiplicities);
            // Points and weights belong to the whole grid, so they come from the surface and not
            // from u or v, whose own point lists the parser leaves empty. A spline without weights
            // passes count 0 here.
            spline.ControlPoints = BuilderArray(s.FControlPointsUV);
            spline.Weights = BuilderArray(s.FWeightsUV);
            spline.FaceOrientation = orientation;
            result = SafeAddSplineSurface(context, &spline);
            break;
        }
        default:
            return false;
    }
    // Zero is the mesher's only accepting answer; the -1 set at the top makes a branch that
    // forgets to store a result count as refused.
    return result == 0;
}

bool TkwBrepRoot::AddCurveToBrepBuilder(PkwContext context, const TkwBrepEdge& edge,
                                        int32_t orientation) const {
    const TkwBrepCurve* curve = edge.Curve();
    if (!curve) return false;
    // A marker at either end is enough. An edge whose record carried no parameters keeps 0 and 0,
    // which equal neither marker, so it counts as bounded.
    const int32_t unbounded =
        edge.StartParam() == kBrepInfiniteLow || edge.EndParam() == kBrepInfiniteHigh ? 1 : 0;
    switch (curve->BrepEntType()) {
        case seEllipsCurve: {
            const auto& c = static_cast<const TkwBrepEllipsCurve&>(*curve);
            TkwTolvaneEllipse ellipse{};
            ellipse.Center = c.FCenter;
            ellipse.Normal = c.FNormal;
            ellipse.MajorAxis = c.FMajorAxis;
            ellipse.RadiusRatio = c.FRadiusRatio;
            ellipse.Unbounded = unbounded;
            ellipse.Edge = BuilderEdgePart(edge, orientation);
            SafeAddEllipse(context, &ellipse);
            return true;
        }
        case seExactCurve: {
            const TkwBrepBs3Curve& s = static_cast<const TkwBrepExactCurve&>(*curve).Bs3Curve();
            TkwTolvaneBSpline spline;
            spline.Spline = BuilderKnots(s.FDegree, s.FIdentClosere, s.FKnots, s.FMultiplicities);
            // A curve's points and weights go into the knot record itself, unlike a surface's,
            // which sit beside the two directions.
            spline.Spline.ControlPoints = BuilderArray(s.FControlPoints);
            spline.Spline.Weights = BuilderArray(s.FWeights);
            spline.Unbounded = unbounded;
            spline.Edge = BuilderEdgePart(edge, orientation);
            SafeAddBSpline(context, &spline);
            return true;
        }
        case seStraightCurve: {
            const auto& c = static_cast<const TkwBrepStraightCurve&>(*curve);
            // The line is given by root and direction alone. Its extent comes from the edge part's
            // points and parameters, not from the range stored with the curve.
            TkwTolvaneStraight straight{};
            straight.Direction = c.FDirection;
            straight.Root = c.FRoot;
            straight.Unbounded = unbounded;
            straight.Edge = BuilderEdgePart(edge, orientation);
            SafeAddStraight(context, &straight);
            return true;
        }
        // A kind without a branch is reported before any mesher call, so the context is untouched.
        default:
            return false;
    }
}

}  // namespace ravlin
