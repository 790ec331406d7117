#pragma once
// The tree an ACIS body parses into: topology (body, lump, shell, face, loop, coedge, edge) with
// the analytic surfaces and curves of the faces and edges. Every object owns its children; the
// tree is helper data of the solid entity that parsed it and never enters a drawing's sections.
#include <cstdint>
#include <memory>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"
#include "CAD/base/TolvaneWrapper.h"

namespace ravlin {

// Stored for an infinite end of a parameter interval.
inline constexpr double kBrepInfiniteLow = 4.9406564584124654E-324;
inline constexpr double kBrepInfiniteHigh = 1.7976931348623157E+308;

enum TkwBrepIntervalType : uint8_t {
    itUnknown,
    itFinite,
    itFiniteBelow,
    itFiniteAbove,
    itInfinite
};

class TkwEntityBrep {
public:
    TkwEntityBrep() = default;
    TkwEntityBrep(const TkwEntityBrep&) = delete;
    TkwEntityBrep& operator=(const TkwEntityBrep&) = delete;
    virtual ~TkwEntityBrep() = default;
    virtual TkwBrepEntities BrepEntType() const { return seBrepEntity; }
};

// Geometry

class TkwBrepEntityGeometry : public TkwEntityBrep {};
class TkwBrepSurface : public TkwBrepEntityGeometry {};

class TkwBrepInterval : public TkwBrepEntityGeometry {
public:
    TkwBrepIntervalType FIntervalType = itUnknown;
    double FRangeaA = 0.0;
    double FRangeaB = 0.0;
};

class TkwBrepCurve : public TkwBrepInterval {};

class TkwBrepEllipsCurve : public TkwBrepCurve {
public:
    TkwBrepEntities BrepEntType() const override { return seEllipsCurve; }
    TFPoint FCenter{}, FMajorAxis{}, FNormal{};
    double FParamOff = 0.0;
    double FRadiusRatio = 0.0;
};

class TkwBrepStraightCurve : public TkwBrepCurve {
public:
    TkwBrepEntities BrepEntType() const override { return seStraightCurve; }
    TFPoint FDirection{};
    double FParamScale = 0.0;
    TFPoint FRoot{};
};

// IdentClosere indexes "open", "closed", "periodic", "unknown" (-1 for another word);
// IdentSingularities "none", "low", "high", "both".
inline constexpr int32_t kBrepClosurePeriodic = 2;

class TkwBrepBs3Curve : public TkwBrepCurve {
public:
    TkwBrepEntities BrepEntType() const override { return seBs3Curve; }
    int32_t FDegree = 0;
    int32_t FIdentClosere = 0;
    std::vector<TFPoint> FControlPoints;
    std::vector<double> FKnots;
    std::vector<int32_t> FMultiplicities;
    std::vector<double> FWeights;
};

class TkwBrepIntCurve : public TkwBrepCurve {};

// Of the fields only the spline is filled.
class TkwBrepExactCurve : public TkwBrepIntCurve {
public:
    TkwBrepEntities BrepEntType() const override { return seExactCurve; }
    TkwBrepBs3Curve& Bs3Curve() { return FBs3Curve; }
    const TkwBrepBs3Curve& Bs3Curve() const { return FBs3Curve; }
    bool FRev = false;

private:
    TkwBrepBs3Curve FBs3Curve;
};

class TkwBrepPlaneSurface : public TkwBrepSurface {
public:
    TkwBrepEntities BrepEntType() const override { return sePlaneSurface; }
    TFPoint FRootPoint{}, FNormal{}, FUDeriv{};
    bool FReverseV = false;
};

class TkwBrepConeSurface : public TkwBrepSurface {
public:
    TkwBrepEntities BrepEntType() const override { return seConeSurface; }
    TkwBrepEllipsCurve& Base() { return FBase; }
    const TkwBrepEllipsCurve& Base() const { return FBase; }
    double FCosineAngle = 0.0;
    double FSineAngle = 0.0;
    bool FReverseU = false;
    double FUParamScale = 0.0;

private:
    TkwBrepEllipsCurve FBase;
};

class TkwBrepSphereSurface : public TkwBrepSurface {
public:
    TkwBrepEntities BrepEntType() const override { return seSphereSurface; }
    TFPoint FCenter{};
    double FRadius = 0.0;
    TFPoint FUVOridir{}, FPoleDir{};
    bool FReverseV = false;
};

class TkwBrepTorusSurface : public TkwBrepSurface {
public:
    TkwBrepEntities BrepEntType() const override { return seTorusSurface; }
    TFPoint FCenter{}, FNormal{};
    double FMajorRadius = 0.0;
    double FMinorRadius = 0.0;
    TFPoint FUVOridir{};
    bool FReverseV = false;
};

// One parameter direction of a spline surface.
class TkwBrepBs3Surface : public TkwBrepSurface {
public:
    int32_t FDegree = 0;
    int32_t FIdentClosere = 0;
    int32_t FIdentSingularities = 0;
    std::vector<TFPoint> FControlPoints;
    std::vector<double> FKnots;
    std::vector<int32_t> FMultiplicities;
    std::vector<double> FWeights;
};

class TkwBrepSplineSurface : public TkwBrepSurface {};

class TkwBrepExactSplineSurface : public TkwBrepSplineSurface {
public:
    TkwBrepEntities BrepEntType() const override { return seExactSplineSurface; }
    TkwBrepBs3Surface& Bs3SurfaceU() { return FBs3SurfaceU; }
    TkwBrepBs3Surface& Bs3SurfaceV() { return FBs3SurfaceV; }
    const TkwBrepBs3Surface& Bs3SurfaceU() const { return FBs3SurfaceU; }
    const TkwBrepBs3Surface& Bs3SurfaceV() const { return FBs3SurfaceV; }
    std::vector<TFPoint> FControlPointsUV;
    std::vector<double> FWeightsUV;

private:
    TkwBrepBs3Surface FBs3SurfaceU, FBs3SurfaceV;
};

// Topology

class TkwEntityBrepTopology : public TkwEntityBrep {
public:
    // The parent in the tree; null for a body.
    TkwEntityBrepTopology* Owned() const { return FOwned; }
    int32_t Orientation() const { return FOrientation; }
    void SetOrientation(int32_t value) { FOrientation = value; }

protected:
    TkwEntityBrepTopology* FOwned = nullptr;
    int32_t FOrientation = 0;

    template <class TChild>
    TChild* AddChildTo(std::vector<std::unique_ptr<TChild>>& list) {
        auto child = std::make_unique<TChild>();
        child->FOwned = this;
        list.push_back(std::move(child));
        return list.back().get();
    }
};

template <class T>
using TkwBrepList = std::vector<std::unique_ptr<T>>;

class TkwBrepEdge : public TkwEntityBrepTopology {
public:
    TFPoint FPointA{}, FPointB{};
    double StartParam() const { return FStartParam; }
    double EndParam() const { return FEndParam; }
    void SetParams(double start, double end) {
        FStartParam = start;
        FEndParam = end;
    }
    TkwBrepCurve* Curve() const { return FCurve.get(); }
    void SetCurve(std::unique_ptr<TkwBrepCurve> curve) { FCurve = std::move(curve); }

private:
    double FStartParam = 0.0;
    double FEndParam = 0.0;
    std::unique_ptr<TkwBrepCurve> FCurve;
};

class TkwBrepCoEdge : public TkwEntityBrepTopology {
public:
    const TkwBrepList<TkwBrepEdge>& Edges() const { return FChildren; }
    TkwBrepEdge* AddEdge() { return AddChildTo(FChildren); }

private:
    TkwBrepList<TkwBrepEdge> FChildren;
};

class TkwBrepLoop : public TkwEntityBrepTopology {
public:
    const TkwBrepList<TkwBrepCoEdge>& CoEdges() const { return FChildren; }
    TkwBrepCoEdge* AddCoEdge() { return AddChildTo(FChildren); }

private:
    TkwBrepList<TkwBrepCoEdge> FChildren;
};

class TkwBrepFace : public TkwEntityBrepTopology {
public:
    TkwBrepFace() = default;
    // The mesher's handle of the face goes with it.
    ~TkwBrepFace() override;

    const TkwBrepList<TkwBrepLoop>& Loops() const { return FChildren; }
    TkwBrepLoop* AddLoop() { return AddChildTo(FChildren); }
    TkwBrepSurface* Sufface() const { return FSufface.get(); }
    void SetSufface(std::unique_ptr<TkwBrepSurface> surface) { FSufface = std::move(surface); }
    PkwContext GetContex() { return &FContext; }

private:
    TkwBrepList<TkwBrepLoop> FChildren;
    std::unique_ptr<TkwBrepSurface> FSufface;
    TkwContext FContext;
};

class TkwBrepShell : public TkwEntityBrepTopology {
public:
    const TkwBrepList<TkwBrepFace>& Face() const { return FChildren; }
    TkwBrepFace* AddFace() { return AddChildTo(FChildren); }

private:
    TkwBrepList<TkwBrepFace> FChildren;
};

class TkwBrepLump : public TkwEntityBrepTopology {
public:
    const TkwBrepList<TkwBrepShell>& Shell() const { return FChildren; }
    TkwBrepShell* AddShell() { return AddChildTo(FChildren); }

private:
    TkwBrepList<TkwBrepShell> FChildren;
};

class TkwBody : public TkwEntityBrepTopology {
public:
    const TkwBrepList<TkwBrepLump>& Lumps() const { return FChildren; }
    TkwBrepLump* AddLump() { return AddChildTo(FChildren); }
    TFMatrix FMatrix{};
    double FMatrixPlus = 0.0;

private:
    TkwBrepList<TkwBrepLump> FChildren;
};

class TkwBrepRoot : public TkwEntityBrep {
public:
    TkwBrepList<TkwBody>& Body() { return FBody; }
    const TkwBrepList<TkwBody>& Body() const { return FBody; }

    // Hands the face's surface to the mesher; true when it took it. Faces without a surface and
    // surfaces it has no entry for give false.
    bool AddSurfaceToBrepBuilder(PkwContext context, const TkwBrepFace& face) const;
    // Hands the edge's curve to the mesher with the sense of its coedge; false only when the
    // edge has no curve of a kind the mesher takes (the mesher's own answer does not count).
    bool AddCurveToBrepBuilder(PkwContext context, const TkwBrepEdge& edge,
                               int32_t orientation) const;

private:
    TkwBrepList<TkwBody> FBody;
};

}  // namespace ravlin
