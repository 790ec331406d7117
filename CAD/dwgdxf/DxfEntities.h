#pragma once
// Readers of the simple entities: lines, solids, traces, 3-D faces, points, circles, arcs,
// ellipses, rays and construction lines. They read no groups of their own; their values are the
// common entity values, copied into the model entity when it is applied.
#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

// Position, extrusion and thickness.
class TdxfPenLine : public TdxfEntity {
public:
    void Apply(TdxfReader& AReader) override;
};

class TdxfLine : public TdxfPenLine {
public:
    void Apply(TdxfReader& AReader) override;
};

class TdxfSolid : public TdxfLine {
public:
    void Apply(TdxfReader& AReader) override;
};

class TdxfTrace : public TdxfSolid {};

// A 3-D face also keeps its invisible-edge flags.
class TdxfFace : public TdxfSolid {
public:
    void Apply(TdxfReader& AReader) override;
};

class TdxfPoint : public TdxfEntity {
public:
    void Apply(TdxfReader& AReader) override;
};

// What curves and polylines share: extrusion, thickness and the flags with the closed bit.
class TdxfBasePolyLine : public TdxfEntity {
public:
    void Apply(TdxfReader& AReader) override;
};

class TdxfCircle : public TdxfBasePolyLine {
public:
    // A circle without a sweep end is whole.
    TdxfCircle() { FFloats[51 - 40] = 360; }
    void Apply(TdxfReader& AReader) override;
};

class TdxfArc : public TdxfCircle {
public:
    void Apply(TdxfReader& AReader) override;
};

// The parameters 41 and 42 come in radians and go through the arc's angles in degrees; an
// ellipse without them is whole.
class TdxfEllipse : public TdxfArc {
public:
    TdxfEllipse();
    void Apply(TdxfReader& AReader) override;
};

// RAY and XLINE: a start point and a direction.
class TdxfRay : public TdxfEntity {
public:
    void Apply(TdxfReader& AReader) override;
};

}  // namespace ravlin
