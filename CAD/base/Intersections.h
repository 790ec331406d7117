#pragma once
// Where lines, segments, circles and arcs meet; point-to-segment and point-in-polygon tests;
// tangents from a point; line clipping by a box. Everything works in X/Y.
// Optional outputs are pointers: a null one is simply not written.
#include <span>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

// ClassifyPointToSegment codes.
enum TkwPointClass : int {
    pcLeft = 0,
    pcRight,
    pcBeyond,
    pcBehind,
    pcBetween,
    pcOrigin,
    pcDestination
};

TFPoint PerpendicularFoot(const TkwLine& line, const TFPoint& q);
bool ProjectPointOnSegment(const TkwLine& line, const TFPoint& q, TFPoint* foot = nullptr);
int ClassifyPointToSegment(const TFPoint& p, const TFPoint& a, const TFPoint& b, double eps);
bool IsPointOnLineOf(const TFPoint& p, const TFPoint& a, const TFPoint& b, double eps);
bool IsPointOnSegmentTol(const TFPoint& a, const TFPoint& b, const TFPoint& q, double tol);
bool IsPointOnLineSeg(const TkwLine& line, const TFPoint& q, double tol);
bool ArePointPairsParallel(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3, double eps,
                           const TFPoint& p4);
bool AreLinesParallel(const TkwLine& l1, const TkwLine& l2, double eps);

// 0 the point lies on the edge, 1 the ray to +X crosses it, 2 no effect.
int EdgeCrossing(const TFPoint& p, const TkwLine& edge, double tol);
// 0 outside, 1 inside, 2 on the boundary.
int PointInPolygon(std::span<const TFPoint> points, const TFPoint& p, const TFRect* box,
                   double tol);
int PointInPolygon(const IkwArrayFPoint& points, const TFPoint& p, const TFRect* box, double tol);
// Even-odd rule over several polygons; Boxes, when not empty, holds the box of each polygon.
bool PointInPolygons(std::span<const std::span<const TFPoint>> polygons, const TFPoint& p,
                     std::span<const TFRect> boxes, double tol);
bool IsPolygonSelfIntersecting(std::span<const TFPoint> points, bool closed);
bool IsPolygonSelfIntersecting(const IkwArrayFPoint& points, bool closed);

// 0 parallel, 1 the lines cross outside a segment, 2 the segments cross.
int IntersectSegmentsCoords(double x1, double y1, double x2, double y2, double x3, double y3,
                            double x4, double y4, double eps, TFPoint* p = nullptr);
bool IntersectSegmentsXY(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3, const TFPoint& p4,
                         TFPoint* p, double eps);
bool IntersectLinesThroughPoints(const TFPoint& p1, const TFPoint& p2, const TFPoint& p3,
                                 const TFPoint& p4, TFPoint* p, double eps);
bool IntersectLinesXY(const TkwLine& l1, const TkwLine& l2, TFPoint* p);
// Status 0 parallel, 1 one crossing point, 2 the same line.
void IntersectLinesBySlope(const TkwLine& l1, const TkwLine& l2, int& status, TFPoint& p);
// Status 2 two crossings, 1 one, 0 none.
void ClipLineByFRect(const TFRect& r, const TkwLine& line, int& status, TkwLine& pair);
bool IntersectRayBox(const TFPoint& origin, const TFPoint& dir, const TFRect& box,
                     TFPoint* p = nullptr);

int IntersectCircles(const TFPoint& c1, const TFPoint& c2, TFPoint* p1, double r1, double r2,
                     TFPoint* p2);
int IntersectCircleAndLine(const TFPoint& c, const TkwLine& line, TFPoint* p1, TFPoint* p2,
                           double r);
bool IsPointOnArc(const TFPoint& c, const TFPoint& p, double r, double start, double end);
bool IsPointOnArcR(const TkwArcR& arc, const TFPoint& p);
int IntersectArcs(const TkwArcR& a1, const TkwArcR& a2, TFPoint* p1, TFPoint* p2);
int IntersectArcAndSegment(const TFPoint& c, const TkwLine& line, TFPoint* p1, TFPoint* p2,
                           double r, double start, double end);
int IntersectArcAndLine(const TkwArcR& arc, const TkwLine& line, TFPoint* p1, TFPoint* p2);
void KeepPointsOnArc(const TFPoint& c, int& count, TFPoint& p1, TFPoint& p2, double start,
                     double end);
int GetTangentPoints(const TFPoint& c, const TFPoint& p, TFPoint* t1, TFPoint* t2, double r);
int GetTangentPointsOnArc(const TFPoint& c, const TFPoint& p, TFPoint* t1, TFPoint* t2, double r,
                          double start, double end);
int GetTangentPointsOnEllipticArc(const TFPoint& c, const TFPoint& majorAxis, const TFPoint& p,
                                  TFPoint* t1, TFPoint* t2, double start, double end, double ratio);

}  // namespace ravlin
