/*
 * Handles four-point faces: it reduces coincident corners, computes boxes and marks which way the
 * two triangles face. GetPoints supplies the corners for both boxes and orientation, with
 * thickness and extrusion as options. The extrusion matrix is computed on first use and cached, so
 * whatever changes the extrusion has to drop the cache. Iteration puts the extrusion into the
 * drawing matrix instead of into the points.
 */
#include "CAD/model/Solids.h"

#include <cmath>
#include <utility>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFSolid, TkwDXFLine, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFTrace, TkwDXFSolid, {})
KW_DEFINE_OBJECT_CLASS(TkwDXF3dFace, TkwDXFSolid, {})

std::array<TkwXmlField, 2> TkwDXFSolid::XmlFields() {
    return {{{kIdPoint2, &FPoint2}, {kIdPoint3, &FPoint3}}};
}

int32_t TkwDXFSolid::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFLine::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFSolid::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFLine::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

int32_t TkwDXFSolid::GetPoints(TkwPoints4& points, bool addZThick, bool extruding) const {
    points = {Point(), FPoint1, FPoint2, FPoint3};
    int32_t count = 4;
    auto same = [&](int a, int b) { return IsEqualFPoints(points[a], points[b], kDefaultEps); };
    // A repeated corner is swapped behind the distinct ones, so callers can read just the first
    // count entries. For (0,0), (1,0), (1,0), (0,1) the swap gives (0,0), (1,0), (0,1), (1,0) and
    // count 3. Later tests see the swapped order, and four equal points end at 1. All four slots
    // stay filled.
    if (same(1, 2)) {
        std::swap(points[2], points[3]);
        --count;
    }
    if (same(0, 3)) --count;
    if (same(0, 2)) {
        std::swap(points[2], points[3]);
        --count;
    }
    // Thickness is added before the extrusion turns the points, so it runs along the extrusion
    // direction.
    if (const double thick = ZThick(); addZThick && thick != 0)
        for (TFPoint& p : points) p.Z += thick;
    if (extruding && OwnExtrusion()) {
        const TFMatrix m = GetExtrusionMatrix();
        for (TFPoint& p : points) p = TransformVector(p, m);
    }
    return count;
}

TFMatrix TkwDXFSolid::GetExtrusionMatrix() const {
    // The cache is tested first and would win over a new extrusion, so SetExtrusion, AssignEntity
    // and ReleaseItems reset it.
    if (FMatrix) return *FMatrix;
    if (!OwnExtrusion()) return IdentityMatrix();
    FMatrix = std::make_unique<TFMatrix>(ravlin::GetExtrusionMatrix(*OwnExtrusion()));
    return *FMatrix;
}

TFRect TkwDXFSolid::CornerBox(bool extruding) const {
    TFRect box = EmptyFRect();
    TkwPoints4 points;
    int32_t n = GetPoints(points, false, extruding);
    for (int32_t i = 0; i < n; ++i) ExpandFRect(box, points[size_t(i)]);
    if (ZThick() != 0) {
        // GetPoints refills the array from the fields, so the raised corners do not build on the
        // earlier ones.
        n = GetPoints(points, true, extruding);
        for (int32_t i = 0; i < n; ++i) ExpandFRect(box, points[size_t(i)]);
    }
    return box;
}

TFRect TkwDXFSolid::Box() const {
    return CornerBox(HasExtrusion());
}

bool TkwDXFSolid::GetBoxPoints(const TFPointProc& proc, bool full) const {
    const TFRect b = CornerBox(false);
    if (proc) EmitBoxCorners(b, proc, full);
    return true;
}

int32_t TkwDXFSolid::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                     const TkwCADEntityProc& finishProc) {
    TkwCADIterate* params = converter ? converter->Params() : nullptr;
    if (!params || !OwnExtrusion()) return TkwDXFLine::IterateFiltered(converter, proc, finishProc);
    // Puts the caller's matrix back on every way out, exceptions included.
    struct Restore {
        TkwCADIterate& params;
        TFMatrix matrix;
        ~Restore() { params.Matrix = matrix; }
    } restore{*params, params->Matrix};
    // The extrusion is the left factor so that it acts before the outer matrix.
    params->Matrix = FMatMul(GetExtrusionMatrix(), restore.matrix);
    return TkwDXFLine::IterateFiltered(converter, proc, finishProc);
}

void TkwDXFSolid::ReleaseItems() {
    TkwDXFLine::ReleaseItems();
    FMatrix.reset();
}

void TkwDXFSolid::AfterLoad(TkwDXFConverter*) {
    UpdateFaceOrientation();
}

void TkwDXFSolid::UpdateFaceOrientation() {
    TkwPoints4 p;
    // The corners are split into triangles 0-1-2 and 0-2-3. With (0,0), (1,0), (0,1), (0,1) the
    // first normal has Z = 1 and faces up, while the second is zero and marked degenerate. The
    // count is not needed, as all four slots are read.
    GetPoints(p, false, false);
    const TFPoint a = SubFPoint(p[1], p[0]);
    const TFPoint b = SubFPoint(p[2], p[0]);
    const TFPoint c = SubFPoint(p[3], p[0]);
    // Clears the four orientation bits and keeps the rest of FInternalFlags.
    uint8_t flags = FInternalFlags &
                    ~(FlagFirstDown | FlagSecondDown | FlagFirstDegenerate | FlagSecondDegenerate);
    auto orient = [&](const TFPoint& normal, uint8_t down, uint8_t degenerate) {
        if (std::sqrt(DotFPoint(normal, normal)) <= kDefaultEps)
            flags |= degenerate;
        else if (normal.Z < 0)
            flags |= down;
    };
    orient(CrossFPoint(a, b), FlagFirstDown, FlagFirstDegenerate);
    orient(CrossFPoint(b, c), FlagSecondDown, FlagSecondDegenerate);
    FInternalFlags = flags;
}

void TkwDXFSolid::SetExtrusion(const TFPoint& value) {
    TkwDXFLine::SetExtrusion(value);
    FMatrix.reset();
}

void TkwDXFSolid::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFLine::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFSolid*>(source); s && s != this) {
        FPoint2 = s->FPoint2;
        FPoint3 = s->FPoint3;
    }
    // The base copy may bring another extrusion, so the cache goes even when the source is no
    // solid.
    FMatrix.reset();
}

void TkwDXF3dFace::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFSolid::AssignEntity(source);
    // A source that is no 3D face leaves FFlags unchanged.
    if (auto* s = dynamic_cast<const TkwDXF3dFace*>(source)) FFlags = s->FFlags;
}

}  // namespace ravlin
