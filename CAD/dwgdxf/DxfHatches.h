#pragma once
// The reader of HATCH and MPOLYGON. Their boundary paths, pattern lines and gradient colours are
// long runs of repeating groups whose meaning depends on what came before (the open path, the
// kind of its latest edge, the latest pattern line), so they are built into the model entity
// pair by pair. A group that addresses a path, an edge or a pattern line not opened yet finds
// nothing and is ignored.
#include <cstdint>

#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

class Tkw2DBoundaryList;
class Tkw2DCurve;
class TkwCADCurvePolygon;
struct TkwHatchPatternData;

class TdxfHatch : public TdxfEntity {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // The latest edge of the open path; null between paths and before the path's first edge.
    Tkw2DCurve* CurrentEdge() const;
    // The latest pattern line; null before the first.
    TkwHatchPatternData* LastPatternLine() const;
    bool IsMPolygon() const;
    // Opens a path when none is open and appends the edge that group 72 gives.
    void AddEdge(TdxfReader& AReader, int32_t AValue);
    // Group 10 or 20 inside a path: the X of a new point, or the Y of the latest one.
    void ReadEdgePoint(int32_t ACode, double AValue);
    void StoreIndexColor(uint32_t AIndex);
    void StoreTrueColor(uint32_t ARGB);
    // A solid hatch is a curve polygon with the hatch's paths and colours.
    void ReplaceSolidHatch(TdxfReader& AReader);

    TkwCADCurvePolygon* Polygon() const;

    // True colours (421) and index colours (63) stored so far; where the next one goes.
    uint8_t FCurentIndexColorCAD = 0;
    uint8_t FCurentIndexColor = 0;
    int32_t FBoundNum = 0;
    // -2: no fit data to come; -1: a spline edge of a file above R2007 expects its count;
    // otherwise the count read.
    int32_t FNumberOfFitData = -2;
    int32_t FBoundType = 0;
    Tkw2DBoundaryList* FCurType = nullptr;
    bool FIsSolid = false;
};

}  // namespace ravlin
