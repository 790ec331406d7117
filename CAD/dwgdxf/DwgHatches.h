#pragma once
// Decoders of HATCH and MPOLYGON of R13 to R2018. Both read their description
// (DwgEntityFields.h) and write it into the drawing object: gradient, boundary paths with their
// edges, pattern lines. A solid hatch becomes a curve polygon: a fill with the hatch's paths and
// no pattern.
#include <memory>

#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TkwCADCurvePolygon;

class TdwgHatch : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    // D's values up to the pattern into the drawing object; the entity to go on with.
    TkwCADCurvePolygon& ApplyFields(TdwgHatchData& d);
    // The model entity to go on with.
    virtual TkwCADCurvePolygon& ApplySolidFill(bool solid);
    virtual void AddPath(TkwCADCurvePolygon& e, TdwgHatchPathData& path);
    // The entity the values go into.
    TkwCADCurvePolygon& Polygon() const;

private:
    void ApplyGradient(const TdwgGradientData& d);
    void ApplyPattern(TdwgHatchData& d);
};

class TdwgMPolygon : public TdwgHatch {
public:
    void ReadEntityData(TkwBitCursor& c) override;

protected:
    TkwCADCurvePolygon& ApplySolidFill(bool solid) override;
    void AddPath(TkwCADCurvePolygon& e, TdwgHatchPathData& path) override;
};

}  // namespace ravlin
