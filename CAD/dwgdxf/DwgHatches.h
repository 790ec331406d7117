#pragma once
// Decoders of HATCH and MPOLYGON of R13 to R2018: gradient data, boundary paths with their
// edges, pattern lines and seed points. The MPOLYGON's data is a hatch's with a few fields
// changed, so the hatch reads in steps the MPOLYGON replaces. A solid hatch becomes a curve
// polygon: a fill with the hatch's paths and no pattern.
#include <memory>

#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class Tkw2DCurve;
class Tkw2DPolyline;
class TkwCADCurvePolygon;

class TdwgHatch : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    // The model entity to go on with.
    virtual TkwCADCurvePolygon& ApplySolidFill(bool solid);
    virtual void ReadAssociative(TkwBitCursor& c);
    // Whether any path is derived.
    virtual bool ReadBoundaryPaths(TkwBitCursor& c);
    virtual void ReadMPolygonData(TkwBitCursor& c);
    virtual void ReadHatchStyle(TkwBitCursor& c);

    // A polyline edge: closed and has-bulges flags in that order or the other way round.
    std::unique_ptr<Tkw2DPolyline> ReadPolylineEdge(TkwBitCursor& c, bool closedFirst);
    // The entity the steps write into.
    TkwCADCurvePolygon& Polygon() const;

private:
    void ReadGradient(TkwBitCursor& c);
    void ReadPattern(TkwBitCursor& c);
    std::unique_ptr<Tkw2DCurve> ReadEdge(TkwBitCursor& c, uint8_t type);
};

class TdwgMPolygon : public TdwgHatch {
public:
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    TkwCADCurvePolygon& ApplySolidFill(bool solid) override;
    void ReadAssociative(TkwBitCursor& c) override;
    bool ReadBoundaryPaths(TkwBitCursor& c) override;
    void ReadMPolygonData(TkwBitCursor& c) override;
    void ReadHatchStyle(TkwBitCursor& c) override;
};

}  // namespace ravlin
