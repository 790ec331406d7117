#pragma once
// Turns arcs, ellipses, Bezier segments and B-splines into point sequences appended to an output.
// Every circle or arc gets NumberCirclePart segments whatever its sweep, every spline span
// NumberSplinePart segments.
#include <cstdint>
#include <mutex>
#include <span>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/ObjectLists.h"
#include "CAD/base/TypedLists.h"

namespace ravlin {

using TkwProcAddPointInList = void (*)(TList* AList, const TFPoint& APoint);
using TkwCreatePPoint = void* (*)(double X, double Y, double Z);

class TkwGeneratorShapeEdge {
public:
    TkwGeneratorShapeEdge();
    TkwGeneratorShapeEdge(const TkwGeneratorShapeEdge&) = delete;
    TkwGeneratorShapeEdge& operator=(const TkwGeneratorShapeEdge&) = delete;

    uint32_t NumberCirclePart() const { return FNumberCirclePart; }
    // Limited to 3..255.
    void SetNumberCirclePart(uint32_t AValue);
    uint32_t NumberSplinePart() const { return FNumberSplinePart; }
    void SetNumberSplinePart(uint32_t AValue);
    uint32_t QualityApproximation() const { return FQualityApproximation; }
    // At most 6; recomputes the flatness tolerances of quadratic segments.
    void SetQualityApproximation(uint32_t AValue);
    double DistanceToleranceSquare() const { return FDistanceToleranceSquare; }
    double DistanceToleranceManhattan() const { return FDistanceToleranceManhattan; }

    // A plain pointer list: items made by ACreatePoint when given, else appended by AProc.
    void SetListAndProc(TList* AList, TkwProcAddPointInList AProc, TkwCreatePPoint ACreatePoint);
    // A point list, a 2-D point list or a double list (X, Y and Z as three items); other list
    // types take nothing. The list is not owned; a null list means no output.
    void SetBaseList(TkwBaseList* AList);

    // Recursive within a thread.
    int Lock();
    void Unlock();

    // The degrees CreateBSpline handles: 1, 2 and 4..9.
    static bool IsBSpline(int ADegree) {
        return ADegree == 1 || ADegree == 2 || (ADegree >= 4 && ADegree <= 9);
    }

    // The arc of a bulged polyline segment, running counter-clockwise from AngleS to AngleE;
    // emits P1, NumberCirclePart - 1 inner points and P2 when there is an output.
    TkwArcR CreateBulgesArc(const TFPoint& P1, const TFPoint& P2, double Bulge);
    // ARatPoint: end of the major axis relative to the centre; angles parametric, in degrees.
    void CreateEllipticArc(const TFPoint& ACenter, const TFPoint& ARatPoint, double ARation,
                           double AStartAngle, double AEndAngle);
    void CreateCubicSpline(const TFPoint& APoint1, const TFPoint& APoint2, const TFPoint& APoint3,
                           const TFPoint& APoint4);
    // Adaptive subdivision; the end points are not emitted.
    void CreateQuadraticSpline(const TFPoint& APoint1, const TFPoint& APoint2,
                               const TFPoint& APoint3);
    // Cubic B-spline; AIncT is the parameter step as a fraction of each knot span.
    void CreateSplineByKnots(std::span<const TFPoint> AControls, std::span<const float> AKnots,
                             double AIncT);
    // Degrees 1, 2 and 4..9, rational when AWeights is not empty.
    void CreateBSpline(std::span<const TFPoint> AControls, std::span<const float> AKnots,
                       std::span<const float> AWeights, int ADegree);
    void CreateSplineByKnots(const TFPointList& AControls, const TkwSingleList& AKnots,
                             double AIncT) {
        CreateSplineByKnots(Points(AControls), Values(&AKnots), AIncT);
    }
    // AWeights null for a non-rational spline.
    void CreateBSpline(const TFPointList& AControls, const TkwSingleList& AKnots,
                       const TkwSingleList* AWeights, int ADegree) {
        CreateBSpline(Points(AControls), Values(&AKnots), Values(AWeights), ADegree);
    }

private:
    static std::span<const TFPoint> Points(const TFPointList& L) {
        return {L.List(), size_t(L.Count())};
    }
    static std::span<const float> Values(const TkwSingleList* L) {
        return L ? std::span<const float>(L->List(), size_t(L->Count())) : std::span<const float>();
    }

    bool HasOutput() const;
    void Reserve(size_t APoints);
    void Emit(const TFPoint& P);
    void Subdivide(const TFPoint& P1, const TFPoint& P2, const TFPoint& P3, int ADepth);

    TkwProcAddPointInList FAddPoint = nullptr;
    TkwCreatePPoint FCreatePoint = nullptr;
    double FDistanceToleranceManhattan = 4;
    double FDistanceToleranceSquare = 0.5;
    void* FList = nullptr;
    TkwListType FListType = ltNil;
    std::recursive_mutex FLock;
    int FLockDepth = 0;
    uint32_t FNumberCirclePart = 48;
    uint32_t FNumberSplinePart = 24;
    uint32_t FQualityApproximation = 0;
    uint8_t FRecursionLimit = 16;
};

}  // namespace ravlin
