#pragma once
// Bulge arcs of polylines, circles and ellipses built from points, areas and lengths.
#include <span>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

// Centre of the arc between two polyline vertices; the bulge must not be 0.
TFPoint GetBulgeCenter(const TFPoint& p1, const TFPoint& p2, double bulge);
TkwArcR GetBulgeArc(const TFPoint& p1, const TFPoint& p2, bool normalize, double bulge);
// False when the three points are collinear.
bool GetCircleBy3Points(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3, double& radius,
                        TFPoint& center);
// The point at parametric angle Angle (degrees); (UX, UY) is the unit major-axis direction.
TFPoint GetEllipsePoint(const TFPoint& center, double ux, double uy, double minorR, double majorR,
                        double angle);
double GetEllipseParamAngle(const TFPoint& center, const TFPoint& majorAxis, const TFPoint& p,
                            bool relative, double ratio);
bool GetEllipseAxesFromPoints(const TFPoint& center, const TFPoint& p1, const TFPoint& p2,
                              TFPoint& majorAxis, double& ratio);
bool GetEllipseAxesFromRadii(double rx, double ry, TFPoint& majorAxis, double& ratio);
// The half-axes of the ellipse given by two conjugate half-diameters.
bool GetConjugateEllipseAxes(const TFPoint& center, const TFPoint& p, const TFPoint& q,
                             TFPoint& axis1, TFPoint& axis2);

double HeronArea(double a, double b, double c);
double TriangleArea(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3);
// Points 0..LastIndex (all when negative) as a closed polygon.
double GetPolygonArea(std::span<const TFPoint> points, int lastIndex);
double GetPolygonArea(const IkwArrayFPoint& points, int lastIndex);
// Between the arc and its chord.
double GetArcSegmentArea(const TkwArcR& arc);
double GetPolylineLength(std::span<const TFPoint> points, bool closed, int count);
double GetPolylineLength(const IkwArrayFPoint& points, bool closed, int count);

}  // namespace ravlin
