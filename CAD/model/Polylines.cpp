/*
 * Keeps a polyline's vertices as children and computes from them the flat points, the count of
 * points per vertex, the face numbers and, in import mode, separate lines and arcs. BuildPoints
 * drops the earlier results and runs the mesh or the chain builder; ApplyElevationAndThickness
 * then moves the points, and UpdatePolyBox adds the outline to the box. Depending on the
 * converter, Count and GetEntity show either the vertices or the generated lines and arcs, while
 * adding and finding work on the vertices. Area and length are read from the computed points, so
 * they follow a changed vertex only after a rebuild.
 */
#include "CAD/model/Polylines.h"

#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Arcs.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Lines.h"
#include "CAD/model/WidePolylineOutline.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFPolyline, TkwCADBasePolyline, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFLWPolyline, TkwDXFPolyline, {})

namespace {

// Compares axis by axis, not by distance; a difference of exactly eps still counts as equal.
bool DifferBeyond(const TFPoint& a, const TFPoint& b, double eps) {
    return std::fabs(a.X - b.X) > eps || std::fabs(a.Y - b.Y) > eps || std::fabs(a.Z - b.Z) > eps;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// XML

namespace {

// A 3-D polyline has no width.
TkwXmlTaken TakePolylineGlobalWidth(TkwDXFPolyline* polyline, TkwData& value) {
    const double width = value.ValueAsDouble();
    if (width < 0) return TkwXmlTaken::Refused;
    // For a 3-D polyline the value is reported as taken but dropped, so loading goes on without an
    // error.
    if (!polyline->Polyline3D()) polyline->SetGlobalWidth(width);
    return TkwXmlTaken::Yes;
}

}  // namespace

std::array<TkwXmlField, 1> TkwDXFPolyline::XmlFields() {
    // The last argument is true when the value is the default: a zero width, or any width on a 3-D
    // polyline, is not written out.
    return {{XmlUnlessDefault(
        {kIdGlobalWidth, XmlProperty<&TkwDXFPolyline::GlobalWidth, &TakePolylineGlobalWidth>(this)},
        !(FGlobalW != 0 && !Polyline3D()))}};
}

int32_t TkwDXFPolyline::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwCADBasePolyline::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFPolyline::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                         IkwResultNode* result, bool isChild) {
    const int32_t r = TkwCADBasePolyline::LoadXMLAttribute(id, node, result, isChild);
    // Only -1 from the base passes the attribute on to the field of this class; any other result,
    // errors included, is returned as it is.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// ---------------------------------------------------------------------------------------------
// Children

bool TkwDXFPolyline::UsesGeneratedEntities() const {
    // Import mode is not asked here, though lines and arcs are generated only in that mode.
    // Outside it Count can therefore be 0 while vertices exist; code that needs the vertices must
    // use VertexCount and GetVertex.
    const TkwDXFConverter* converter = Converter();
    return converter && !converter->AllArcsAsCurves();
}

int32_t TkwDXFPolyline::Count() const {
    return UsesGeneratedEntities() ? FPolyLineEntities.Count() : VertexCount();
}

TkwDXFEntity* TkwDXFPolyline::GetEntity(int32_t index) const {
    if (UsesGeneratedEntities()) return FPolyLineEntities.Get(index);
    return FEntities.Get(index);
}

void TkwDXFPolyline::SetEntity(int32_t index, TkwDXFEntity* entity) {
    // A slot naming an object listed elsewhere in the list, or nowhere, would leave a child
    // named twice or not at all: only a move within the list is taken.
    if (UsesGeneratedEntities())
        FPolyLineEntities.Exchange(index, FPolyLineEntities.IndexOf(entity));
    else
        FEntities.Exchange(index, FEntities.IndexOf(entity));
}

void TkwDXFPolyline::ExchangeEntity(int32_t index1, int32_t index2) {
    if (UsesGeneratedEntities())
        FPolyLineEntities.Exchange(index1, index2);
    else
        FEntities.Exchange(index1, index2);
}

void TkwDXFPolyline::AttachConverter(TkwDXFConverter* converter) {
    TkwCADBasePolyline::AttachConverter(converter);
    FEntities.Follow(converter);
    FPolyLineEntities.Follow(converter);
}

void TkwDXFPolyline::Clear(bool doFree) {
    TkwCADBasePolyline::Clear(doFree);
    // Only the vertices go; the generated lines and arcs stay until BuildPoints or BeforeFree
    // clears them.
    FEntities.Clear(*this, doFree);
}

// The index returned is a place among the vertices, which GetEntity does not use while it shows
// the generated entities.
int32_t TkwDXFPolyline::AddEntity(TkwDXFEntity* entity) {
    const int32_t n = VertexCount();
    return InsertEntity(n, entity) ? n : -1;
}

TkwDXFEntity* TkwDXFPolyline::DeleteEntity(int32_t index) {
    // The index counts vertices, whatever list GetEntity shows at the moment.
    TkwDXFVertex* vertex = FEntities.Extract(*this, index);
    if (vertex) ChildListNotify(vertex, lnExtracted);
    return vertex;
}

int32_t TkwDXFPolyline::IndexOfEntity(const TkwDXFEntity* entity) const {
    return FEntities.IndexOf(entity);
}

bool TkwDXFPolyline::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    // The class must match exactly, so a class derived from the vertex is refused too; this test
    // is what makes the static_cast below valid.
    if (!entity || &entity->ClassType() != &TkwDXFVertex::ClassInfo()) return false;
    auto* vertex = static_cast<TkwDXFVertex*>(entity);
    if (!FEntities.Insert(*this, index, vertex)) return false;
    // Marks just the vertex coming in. SetPolyline3D does not go back over vertices already
    // listed, so the flag has to be set before they are added.
    if (Polyline3D()) vertex->SetIs3DVertex(true);
    ChildListNotify(vertex, lnAdded);
    return true;
}

bool TkwDXFPolyline::RemoveEntity(const TkwDXFEntity* entity) {
    // The vertex list is handled first and its result kept, so that the short-circuit below cannot
    // skip either list.
    const bool vertex = DeleteEntity(IndexOfEntity(entity)) != nullptr;
    return FPolyLineEntities.Remove(*this, entity) || vertex;
}

void TkwDXFPolyline::Iterate(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                             const TkwCADEntityProc& finishProc) {
    if (!converter || converter->AllArcsAsCurves()) return;
    for (const auto& e : FPolyLineEntities) e->IterateFiltered(converter, proc, finishProc);
}

// ---------------------------------------------------------------------------------------------
// Readings

bool TkwDXFPolyline::Polyline3D() const {
    // The entity type is tested as well because an LWPOLYLINE with this bit set must still be read
    // as 2-D; IsMesh does the same.
    return (FFlags & Flag3D) != 0 && EntType() != ceLWPolyline;
}

void TkwDXFPolyline::SetPolyline3D(bool value) {
    FFlags = value ? (FFlags | Flag3D) : (FFlags & ~Flag3D);
}

bool TkwDXFPolyline::IsMesh() const {
    return (FFlags & FlagMesh) != 0 && EntType() != ceLWPolyline;
}

bool TkwDXFPolyline::IsPolyFaceMesh() const {
    // The flags must equal this one bit: 64 passes, 64 + 1 does not. The index list exists only
    // once BuildPoints has met a face record, so before that the answer is false.
    if (FFlags != FlagPolyFace || !FPolyFaceVertexIndexes) return false;
    return (FMeshM > 1 && FMeshN > 0) || FPolyFaceVertexIndexes->Count() > 1;
}

bool TkwDXFPolyline::IsPolygonMesh() const {
    if (FMeshM <= 1 || FMeshN <= 1) return false;
    const int32_t n = FlatPoints().Count();
    // With no points built the sizes alone decide; afterwards they must match, so 3 by 4 needs
    // exactly 12 points. The product is taken in 64 bits because two large int32 sizes would
    // overflow.
    return n == 0 || int64_t(FMeshM) * FMeshN == n;
}

bool TkwDXFPolyline::HasExtrusion() const {
    if (IsMesh() || Polyline3D()) return false;
    return TkwCADBasePolyline::HasExtrusion();
}

bool TkwDXFPolyline::HasWidth(bool full) const {
    if (FGlobalW != 0 || FStartW != 0 || FEndW != 0) return true;
    if (!full) return false;
    // Widths set on single vertices are searched only on a full request, which costs a pass over
    // the vertices.
    for (const auto& v : FEntities)
        if (v->StartWidth() != 0 || v->EndWidth() != 0) return true;
    return false;
}

void TkwDXFPolyline::SetElevation(double value) {
    // The elevation has no field of its own: it is the Z of the base point, whose X and Y must be
    // kept.
    TFPoint p = Point();
    p.Z = value;
    SetPoint(p);
}

double TkwDXFPolyline::Area() const {
    int32_t n = FlatPoints().Count();
    // With thickness the second half of the list holds the raised copies, so 10 points mean a
    // chain of 5; measuring them all would count the shape twice.
    if (ZThick() != 0) n /= 2;
    if (n == 0) return 0.0;
    return std::fabs(GetPolygonArea(std::span<const TFPoint>(FlatPoints().List(), size_t(n)), -1));
}

double TkwDXFPolyline::Length() const {
    int32_t n = FlatPoints().Count();
    if (ZThick() != 0) n /= 2;
    return GetPolylineLength(std::span<const TFPoint>(FlatPoints().List(), size_t(n)), Closed(), n);
}

// ---------------------------------------------------------------------------------------------
// Building the points

void TkwDXFPolyline::FreeOutline() {
    FArrows.reset();
}

// The result keeps a pointer to m, not a copy, so the matrix must outlive it. With a zero
// elevation, or for an LWPOLYLINE, Z is left as it is.
TkwDXFPolyline::TkwPointAdjust TkwDXFPolyline::PointAdjust(const TFMatrix& m) const {
    TkwPointAdjust adjust;
    adjust.Elevation = Elevation();
    // A 3-D polyline gets its elevation back with the others when the points are raised.
    if (EntType() != ceLWPolyline && adjust.Elevation != 0)
        adjust.Z = Polyline3D() ? TkwPointAdjust::Lower : TkwPointAdjust::Flatten;
    if (HasExtrusion()) adjust.Extrusion = &m;
    return adjust;
}

TFPoint TkwDXFPolyline::TkwPointAdjust::operator()(TFPoint p) const {
    // Z is changed before the extrusion because the elevation is measured in object coordinates.
    // With elevation 5, a Z of 7 becomes 2 when lowered and 0 when flattened.
    if (Z == Lower)
        p.Z -= Elevation;
    else if (Z == Flatten)
        p.Z = 0;
    return Extrusion ? TransformVector(p, *Extrusion) : p;
}

// Takes one point through the same steps as BuildPoints and ApplyElevationAndThickness, so a
// change there must be repeated here. Without a raised copy in the list, ARaised has no effect and
// the base point is returned.
TFPoint TkwDXFPolyline::DrawnPoint(const TFPoint& APoint, bool ARaised) const {
    const TFMatrix m = HasExtrusion() ? GetExtrusionMatrix(*OwnExtrusion()) : IdentityMatrix();
    TFPointList points;
    points.Add(IsMesh() ? APoint : PointAdjust(m)(APoint));
    if ((ZThick() != 0 || Elevation() != 0) && !IsPolygonMesh()) ElevateAndRaise(points);
    return points[ARaised && points.Count() > 1 ? 1 : 0];
}

void TkwDXFPolyline::AddFaceRecord(const TkwDXFVertex& vertex) {
    // Made with the first face: most polylines have none.
    if (!FPolyFaceVertexIndexes) FPolyFaceVertexIndexes = std::make_unique<TkwIntegerList>();
    for (int i = 1; i <= 4; ++i) FPolyFaceVertexIndexes->Add(vertex.PolyFaceVertexIndex(i));
    // The 4 counts face numbers, not points: a face record adds nothing to the flat points.
    // Whoever sums the counts to find a vertex's place there must leave out these entries and the
    // -1 ones.
    FPointsCounts.Add(4);
}

void TkwDXFPolyline::BuildPoints() {
    // All results are dropped before the test for vertices, so a polyline that has lost its last
    // vertex keeps no old points, faces or generated entities.
    FlatPoints().Clear();
    FPolyFaceVertexIndexes.reset();
    FPolyLineEntities.Clear(*this, true);
    FreeOutline();
    FPointsCounts.Clear();
    if (FEntities.Empty()) return;
    if (IsMesh())
        BuildMeshPoints();
    else
        BuildChainPoints();
    ApplyPatternToThickPoints(&FPointsCounts, Closed() || IsMeshNClosed());
    // The full test is needed because a width may be set on one vertex alone.
    if (HasWidth(true) && !IsMesh() && !IsPolyFaceMesh()) {
        TkwCreatorSegments creator(this, nullptr, nullptr);
        creator.LoadSegments(false);
    }
}

void TkwDXFPolyline::BuildMeshPoints() {
    const int64_t cells = int64_t(FMeshM) * FMeshN;
    // With both flags the sizes count vertices and face records, which add up: 8 and 6 need 14
    // entries, where a grid of 8 by 6 needs 48. With fewer entries nothing is built; surplus ones
    // are still read.
    const int64_t expected = FFlags == (FlagPolyFace | FlagMesh) ? int64_t(FMeshM) + FMeshN : cells;
    if (cells == 0 || FEntities.Count() < expected) return;
    for (const auto& v : FEntities) {
        if (v->IsSplineFrameControlPoint()) {
            FPointsCounts.Add(-1);
        } else if (v->IsPolyfaceMeshVertex()) {
            AddFaceRecord(*v);
        } else {
            FlatPoints().Add(v->Point());
            FPointsCounts.Add(1);
        }
    }
}

// Gives each vertex one entry in FPointsCounts, whichever branch it takes, so that the entries
// line up with the vertices.
void TkwDXFPolyline::BuildChainPoints() {
    const TFMatrix m = HasExtrusion() ? GetExtrusionMatrix(*OwnExtrusion()) : IdentityMatrix();
    TkwDXFConverter* converter = Converter();
    const bool import = converter && converter->ImportMode() == imImport;
    const bool closing = Closed() || IsMeshNClosed();
    const TkwPointAdjust adjusted = PointAdjust(m);
    TkwGeneratorShapeEdge generator;
    generator.SetNumberCirclePart(uint32_t(CircleParts()));
    TFPointList arc;
    const size_t n = size_t(FEntities.Count());
    // Room for a point a vertex at once; bulges add their arcs' points.
    TFPointList& flat = FlatPoints();
    if (flat.Capacity() < int32_t(n)) flat.SetCapacity(int32_t(n));
    if (FPointsCounts.Capacity() < int32_t(n)) FPointsCounts.SetCapacity(int32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const TkwDXFVertex& v = *FEntities[i];
        if (v.IsSplineFrameControlPoint()) {
            FPointsCounts.Add(-1);
            continue;
        }
        if (v.IsPolyfaceMeshVertex()) {
            AddFaceRecord(v);
            continue;
        }
        const bool last = i + 1 == n;
        // The end of an open chain has no segment after it, so its bulge is ignored and it gives
        // just its own point.
        if (last && !closing) {
            flat.Add(adjusted(v.Point()));
            FPointsCounts.Add(1);
            continue;
        }
        // In a closed chain the last vertex runs back to the first. A straight closing segment
        // does not repeat the first point: a closed square gives 4 points, not 5.
        const TkwDXFVertex& next = *FEntities[last ? 0 : i + 1];
        // Vertices that coincide span no arc, so their bulge is ignored and no line is generated;
        // the vertex still gives one point.
        const bool distinct = DifferBeyond(v.Point(), next.Point(), 1e-6);
        if (distinct && v.Bulge() != 0) {
            arc.Clear();
            generator.SetBaseList(&arc);
            const TkwArcR shape = generator.CreateBulgesArc(v.Point(), next.Point(), v.Bulge());
            generator.SetBaseList(nullptr);
            // The arc is computed from the raw vertices, in object coordinates, and its points are
            // adjusted one by one afterwards.
            for (const TFPoint& p : arc) flat.Add(adjusted(p));
            FPointsCounts.Add(arc.Count());
            if (import) AddGeneratedArc(shape, v.Point().Z);
        } else {
            flat.Add(adjusted(v.Point()));
            FPointsCounts.Add(1);
            if (import && distinct) AddGeneratedLine(v.Point(), next.Point(), m);
        }
    }
}

void TkwDXFPolyline::AddGeneratedLine(const TFPoint& a, const TFPoint& b, const TFMatrix& m) {
    auto line = MakeEntity<TkwDXFLine>();
    line->AssignEntity(this);
    line->SetVisibility(Visibility());
    const bool map = HasExtrusion();
    // The ends take the extrusion but not the elevation change made to the flat points, so a
    // vertex's Z goes into the transform unaltered.
    line->SetLine({map ? TransformVector(a, m) : a, map ? TransformVector(b, m) : b});
    AddGenerated(std::move(line));
}

void TkwDXFPolyline::AddGeneratedArc(const TkwArcR& shape, double z) {
    auto arc = MakeEntity<TkwDXFArc>();
    arc->AssignEntity(this);
    arc->SetLayer(Layer());
    arc->SetVisibility(Visibility());
    TkwArcR a = shape;
    a.Center.Z = z;
    // Keeps the end angle from lying below the start: an arc from 350 to 10 becomes 350 to 370, a
    // sweep of 20.
    if (a.AngleE < a.AngleS) a.AngleE += 360;
    arc->SetArc(a);
    AddGenerated(std::move(arc));
}

void TkwDXFPolyline::AddGenerated(TkwOwned<> entity) {
    // Only made while the polyline is in a database, whose store keeps them.
    TkwDXFConverter* converter = Converter();
    if (!converter) return;
    converter->DoCreate(entity.get());
    entity->LoadHooks(converter);
    TkwDXFEntity* made = converter->Adopt(std::move(entity));
    // The store already owns the entity here, so one the list refuses has to be dropped from it or
    // it would stay there unlisted.
    if (!FPolyLineEntities.Insert(*this, FPolyLineEntities.Count(), made))
        converter->DropObject(made);
}

void TkwDXFPolyline::ApplyElevationAndThickness() {
    if ((ZThick() == 0 && Elevation() == 0) || IsPolygonMesh()) return;
    // Works on the list in place, so it must run once per build. A 3-D point lowered from 7 to 2
    // by an elevation of 5 returns to 7 here; the outline gets the same move to stay on the chain.
    ElevateAndRaise(FlatPoints());
    if (FArrows) ElevateAndRaise(*FArrows);
}

void TkwDXFPolyline::UpdatePolyBox() {
    TkwCADBasePolyline::UpdatePolyBox();
    // The outline reaches past the chain by about half the width, so a box of the chain alone
    // would cut it off.
    if (FArrows)
        for (const TFPoint& p : *FArrows) ExpandFRect(StoredBox(), p);
}

// ---------------------------------------------------------------------------------------------
// Lifetime

void TkwDXFPolyline::BeforeFree() {
    TkwCADBasePolyline::BeforeFree();
    if (FArrows) FArrows->Clear();
    // The generated entities go at this stage, the vertices only in ReleaseItems.
    FPolyLineEntities.Clear(*this, true);
    if (FPolyFaceVertexIndexes) FPolyFaceVertexIndexes->Clear();
    FPointsCounts.Clear();
}

TkwLooseObjects* TkwDXFPolyline::LooseObjects(bool make) {
    return LooseObjectsIn(FLoose, make);
}

void TkwDXFPolyline::ReleaseItems() {
    TkwCADBasePolyline::ReleaseItems();
    FEntities.Clear(*this, true);
    FLoose.reset();
    FArrows.reset();
    FPolyFaceVertexIndexes.reset();
    FPointsCounts.Clear(true);
}

void TkwDXFPolyline::AssignEntity(const TkwDXFEntity* source) {
    TkwCADBasePolyline::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFPolyline*>(source);
    // A source of another class gives just what the base copies. Assigning to itself must stop
    // here, since Clear would destroy the vertices about to be copied.
    if (!s || s == this) return;
    FreeOutline();
    Clear(true);
    for (const TkwDXFVertex* v : s->FEntities) {
        // The vertices are copied as new objects, so the two polylines share none. Face numbers,
        // point counts and generated entities are not copied here; BuildPoints makes them anew.
        auto copy = MakeEntity<TkwDXFVertex>();
        copy->AssignEntity(v);
        AddOwnedEntity(this, std::move(copy));
    }
    FMeshM = s->FMeshM;
    FMeshN = s->FMeshN;
    FStartW = s->FStartW;
    FEndW = s->FEndW;
    FGlobalW = s->FGlobalW;
}

}  // namespace ravlin
