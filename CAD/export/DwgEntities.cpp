// The DWG writer's entities: which type each kind becomes, the family writer of each type, the
// substitute POINT, the entities of the model and the paper space and their neighbour handles,
// and the simple geometric families.
#include <array>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Matrices.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/export/DwgEntityWriter.h"
#include "CAD/export/DwgExport.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Fills.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

using T = DwgType;

// The type code of each kind before the refinements by class; 0 has no type of its own.
constexpr std::array<uint16_t, ceXline + 1> kKindCodes = [] {
    // The table starts zeroed, so a kind that gets no entry below stays 0, and EntityCode then
    // looks for a code elsewhere.
    std::array<uint16_t, ceXline + 1> t{};
    const auto set = [&t](TkwCADEntities k, T c) { t[k] = DwgCode(c); };
    const auto setCode = [&t](TkwCADEntities k, uint16_t c) { t[k] = c; };
    set(cePoint, T::Point), set(ceLine, T::Line), set(ceSolid, T::Solid), set(ceTrace, T::Trace);
    set(ceCircle, T::Circle), set(ceArc, T::Arc), set(ceEllipse, T::Ellipse);
    set(cePolyline, T::Polyline2D), set(ceLWPolyline, T::LWPolyline), set(ceSpline, T::Spline);
    set(ceHelix, T::Spline), set(ceLeader, T::Leader), set(ceInsert, T::Insert);
    set(ceDimension, T::DimLinear), set(ceTolerance, T::Tolerance), set(ceMText, T::MText);
    set(ceShape, T::Shape), set(ceText, T::Text), set(ceAttdef, T::Attdef);
    set(ceAttrib, T::Attrib), set(ce3dFace, T::Face3D), set(ceViewport, T::Viewport);
    set(ceRegion, T::Region), set(ceBody, T::Body), set(ce3DSolid, T::Solid3D);
    set(ceGradient, T::Hatch), set(ceOle2Frame, T::Ole2Frame), set(cePolyPolygon, T::Hatch);
    set(ceGradientPolygon, T::Hatch), set(ceCurvePolygon, T::Hatch), set(ceHatch, T::Hatch);
    set(ceACADTable, T::Insert), set(ceFlatPoly, T::LWPolyline), set(ceMLine, T::MLine);
    set(ceIges, T::Solid3D), set(ceStep, T::Solid3D), set(ceBrep, T::Solid3D);
    set(ceFlatPoly3D, T::LWPolyline), set(ceRay, T::Ray), set(ceXline, T::XLine);
    // These codes are constants outside the DwgType enumeration, so they go in as plain numbers
    // through setCode instead of through DwgCode.
    setCode(ceImageEnt, dwgCodeImage), setCode(ceWipeOut, dwgCodeWipeout);
    setCode(ceMPolygon, dwgCodeMPolygon), setCode(ceFlatHatch, dwgCodeMPolygonAlt);
    setCode(ceProxy, dwgCodeProxy);
    return t;
}();

// One row maps an inclusive range of type codes to the method that writes them. Export runs the
// method inside Framed unless Whole is set; a Whole method is called directly and has to produce
// its complete object, or several objects, by itself.
struct TFamilyRow {
    uint16_t First, Last;  // the codes of the family
    TkwDWGEntityWriter::TFamily Write;
    bool Whole;
};

// A family of the types from AFirst to ALast.
constexpr TFamilyRow Family(T AFirst, T ALast, TkwDWGEntityWriter::TFamily AWrite,
                            bool AWhole = false) {
    return {DwgCode(AFirst), DwgCode(ALast), AWrite, AWhole};
}

using W = TkwDWGEntityWriter;
// Ranges are compared by number and the first matching row wins, so a row needs First not above
// Last, and a new row must not overlap an earlier one. Polylines take two rows because the
// polyface and mesh codes are given as a range apart from the 2D and 3D ones.
constexpr TFamilyRow kFamilies[] = {
    Family(T::Text, T::Attdef, &W::WriteTextData),
    Family(T::Insert, T::MInsert, &W::WriteInsertData),
    Family(T::Vertex2D, T::VertexPFaceFace, &W::WriteVertexData),
    Family(T::Polyline2D, T::Polyline3D, &W::WritePolylineData),
    Family(T::Arc, T::Circle, &W::WriteCircleArcData),
    Family(T::Line, T::Line, &W::WriteLineData),
    Family(T::DimOrdinate, T::DimDiameter, &W::WriteDimensionData),
    Family(T::Point, T::Point, &W::WritePointData),
    Family(T::Face3D, T::Face3D, &W::Write3DFaceData),
    Family(T::PolylinePFace, T::PolylineMesh, &W::WritePolylineData),
    Family(T::Solid, T::Trace, &W::WriteSolidData),
    Family(T::Shape, T::Shape, &W::WriteShapeData),
    Family(T::Viewport, T::Viewport, &W::WriteViewportData),
    Family(T::Ellipse, T::Ellipse, &W::WriteEllipseData),
    Family(T::Spline, T::Spline, &W::WriteSplineData),
    Family(T::Region, T::Body, &W::WriteAsGroup, true),
    Family(T::Ray, T::XLine, &W::WriteRayData),
    Family(T::MText, T::MText, &W::WriteMTextData),
    Family(T::Leader, T::Leader, &W::WriteLeaderData),
    Family(T::Tolerance, T::Tolerance, &W::WriteToleranceData),
    Family(T::MLine, T::MLine, &W::WriteMLineData),
    Family(T::Ole2Frame, T::Ole2Frame, &W::WriteOle2FrameData),
    Family(T::LWPolyline, T::LWPolyline, &W::WriteLWPolylineData),
    Family(T::Hatch, T::Hatch, &W::WriteHatch, true),
    {dwgCodeMPolygon, dwgCodeMPolygon, &W::WriteHatch, true},
    {dwgCodeWipeout, dwgCodeImage, &W::WriteImageData, true},
    {dwgCodeMPolygonAlt, dwgCodeProxy, &W::WriteAsGroup, true},
};

// Both ends of a range count as inside it. Null means that no family writes this code, which
// Export answers with the substitute point.
const TFamilyRow* FamilyOf(uint16_t ACode) {
    for (const TFamilyRow& row : kFamilies)
        if (ACode >= row.First && ACode <= row.Last) return &row;
    return nullptr;
}

// Kinds that are always written as the entities of their generated group.
bool IsGroupWritten(const TkwDXFEntity* AEntity) {
    // The kind is tested first because other classes may share ceCurvePolygon. Those go on to the
    // normal dispatch by type code, while the kinds accepted here never reach EntityCode.
    const TkwCADEntities kind = AEntity->EntType();
    // A plain fill is a curve polygon of a class of its own: the cast only where it can hold.
    return kind == ceFlatPoly || kind == ceFlatPoly3D ||
           (kind == ceCurvePolygon && dynamic_cast<const TkwCADFill*>(AEntity) != nullptr);
}

// Restores a value when the scope ends, also by an exception.
template <class T>
struct TRestore {
    T& Ref;
    T Saved;
    ~TRestore() { Ref = Saved; }
};

}  // namespace

// ----- the dispatch

bool TkwDWGEntityWriter::R2004() const {
    // This is an exact match: versions after R2004 give false as well as earlier ones.
    return Out.Version() == acR2004;
}

TkwDWGVersion TkwDWGEntityWriter::Version() const {
    return Out.Version();
}

uint32_t TkwDWGEntityWriter::CodePage() const {
    return Out.CodePage();
}

// The code is found in three steps: the table gives a first value by kind, the class or the owner
// refines it, and the caller's data may replace it at the end. A result of 0 is turned into
// dwgCodePointAlt, so callers never see 0.
uint16_t TkwDWGEntityWriter::EntityCode() const {
    const TkwCADEntities kind = Entity->EntType();
    // The bounds test covers kinds beyond ceXline, the last one the table holds; they count as
    // having no code.
    uint16_t code = kind < kKindCodes.size() ? kKindCodes[kind] : 0;
    if (kind == cePolyline) {
        const auto* poly = dynamic_cast<const TkwDXFPolyline*>(Entity);
        // All polylines share one kind, so the flags of the object decide. The mesh and polyface
        // tests come before the 3D test and win if several hold; a polyline that passes none keeps
        // Polyline2D from the table.
        if (poly && poly->IsMesh())
            code = DwgCode(T::PolylineMesh);
        else if (poly && poly->IsPolyFaceMesh())
            code = DwgCode(T::PolylinePFace);
        else if (poly && poly->Polyline3D())
            code = DwgCode(T::Polyline3D);
    } else if (const auto* vertex =
                   kind == ceEntity ? dynamic_cast<const TkwDXFVertex*>(Entity) : nullptr) {
        // A vertex has no type code by kind; it depends on the polyline that owns it, which comes
        // from the export data and not from the vertex. In a polyface mesh, a vertex with the face
        // record flag and indexes becomes VertexPFaceFace, and one without them falls through to
        // VertexPFace. A missing owner, or one that is not a polyline, also ends at VertexPFace.
        const auto* poly = dynamic_cast<const TkwDXFPolyline*>(Data.Owner);
        if ((vertex->Flags() & TkwDXFVertex::FlagPolyFaceRecord) &&
            vertex->PolyFaceVertexIndexes() && poly && poly->IsPolyFaceMesh())
            code = DwgCode(T::VertexPFaceFace);
        else if (poly && poly->IsMesh())
            code = DwgCode(T::VertexMesh);
        else if (poly && poly->Polyline3D())
            code = DwgCode(T::Vertex3D);
        else if (poly && !poly->IsPolyFaceMesh())
            code = DwgCode(T::Vertex2D);
        else
            code = DwgCode(T::VertexPFace);
    } else if (kind == ceDimension) {
        code = DimensionCode();
    } else if (code == DwgCode(T::Insert) && dynamic_cast<const TkwCADMInsert*>(Entity)) {
        // The test is on the code and not on the kind, so it covers each kind that the table maps
        // to Insert, tables included.
        code = DwgCode(T::MInsert);
    }
    // UseEntCode forces the caller's code even over a known one, and even when it is 0. Without
    // it, the caller's code only fills in for a kind that has none.
    if (Data.UseEntCode || (code == 0 && Data.EntDWGCode != 0)) code = Data.EntDWGCode;
    return code == 0 ? dwgCodePointAlt : code;
}

// Each path that fails ends in WriteAsPoint, so an entity that can't be written in its own form
// still leaves an object under its handle. The neighbours that link to that handle then still find
// something there.
void TkwDWGEntityWriter::Export() {
    if (IsGroupWritten(Entity)) {
        if (!WriteAsGroup()) WriteAsPoint();
        return;
    }
    // Code is set here because a Whole family is called without Framed, which would otherwise set
    // it.
    Code = EntityCode();
    const TFamilyRow* family = Code == dwgCodePointAlt ? nullptr : FamilyOf(Code);
    if (!family) {
        WriteAsPoint();
        return;
    }
    const bool written = family->Whole ? (this->*family->Write)() : Framed(Code, family->Write);
    if (!written) WriteAsPoint();
}

// Writes one object: the common data, then the fields of the family, then the handles, and last
// the closing of the object. The family method reads Code and writes to Bits and Handles, which
// are set up here for this call; Bits points to a local buffer and must not be used after the
// return.
bool TkwDWGEntityWriter::Framed(uint16_t ACode, TFamily AFamily) {
    const uint64_t handle = Out.EntryHandle(Entity);
    auto bits = Out.NewBits();
    Code = ACode;
    Bits = bits.get();
    // The family method appends its own handles, so leftovers of an earlier object must go first.
    Handles.clear();
    Out.WriteCommonData(ACode, *bits, Data.EntMode, Entity, nullptr, handle);
    // On failure the buffer is dropped before FinishObject, so the half-written object is never
    // completed and the same handle can still serve the substitute point.
    if (!(this->*AFamily)()) return false;
    TkwDWGHandleArray handles;
    Out.AddEntityHandles(handles, Entity, Data);
    // The family's handles follow the common ones of the entity; a reader takes them by position,
    // so this order has to stay.
    handles.insert(handles.end(), Handles.begin(), Handles.end());
    Out.FinishObject(*bits, handles, ACode, handle);
    return true;
}

// The group has to be prepared before it is exported. If preparation fails, nothing is exported,
// and the false result makes Export fall back to the point.
bool TkwDWGEntityWriter::WriteAsGroup() {
    return Out.PrepareGroupPolylines(Entity) && Out.ExportGroupAsPolylines(Entity, Data);
}

// Writes an invisible POINT in place of the entity, using a temporary object and a second writer.
// The export data is passed on unchanged, so owner, mode and neighbour links stay those of the
// entity.
void TkwDWGEntityWriter::WriteAsPoint() {
    // The point takes the entity's handle: one the entity lacks is given back when the export
    // ends, and the point itself is the database's for as long as it is written.
    const uint64_t handle = Out.EntryHandle(Entity);
    TkwDXFConverter* converter = Out.GetConverter();
    auto* point = converter->MakeObject<TkwDXFPoint>();
    // The cleanup sits in a destructor so that the temporary point is also released when writing
    // throws.
    struct TDrop {
        TkwCADtoDWG& Out;
        TkwDXFEntity* Point;
        // Freed under the entity's handle, it would take the entity's extension dictionary
        // and extended data with it.
        ~TDrop() {
            Point->SetHandle(0);
            Out.DropTemporary(Point);
        }
    } drop{Out, point};
    // The settings below come after AssignEntity so that they have the last word over what it
    // takes from the entity.
    point->AssignEntity(Entity);
    point->SetVisible(false);
    point->SetVisibility(false);
    if (const auto* vertex = dynamic_cast<const TkwDXFVertex*>(Entity))
        point->SetPoint(vertex->Point());
    else if (const auto* pen = dynamic_cast<const TkwDXFCustomVertex*>(Entity))
        point->SetPoint(pen->Point());
    point->SetHandle(handle);
    // Framed is called directly with the POINT code. Going through Export would let UseEntCode in
    // the same data bring back the entity's original code, and a failure there could lead to yet
    // another substitute.
    TkwDWGEntityWriter substitute(Out, point, Data);
    substitute.Framed(DwgCode(T::Point), &TkwDWGEntityWriter::WritePointData);
}

// ----- the spaces

bool TkwCADtoDWG::IsEntityWritten(const TkwDXFEntity* AEntity) {
    // Writing, listing and linking all use this one test, so a skipped entity is also left out of
    // the lists and the neighbour links. Null counts as not written.
    return AEntity && !IsOnRedlineLayer(AEntity);
}

// AFirst is true when the entity is linked to as the next one and false when it is linked to as
// the previous one. This matters for an entity that is written as several objects.
uint64_t TkwCADtoDWG::WrittenHandle(TkwDXFEntity* AEntity, bool AFirst) {
    return ResolveHandle(AEntity, true, AFirst, false, "", 0);
}

// Entities that are not written are skipped, so the link goes to the next one that is in the file;
// 0 means there is none. An AIndex of -1 starts the search at the first entity.
uint64_t TkwCADtoDWG::GetNextEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) {
    for (int32_t i = AIndex + 1; AList && i >= 0 && i < AList->Count(); ++i)
        if (TkwDXFEntity* next = AList->GetEntity(i); IsEntityWritten(next))
            return WrittenHandle(next, true);
    return 0;
}

// The mirror of GetNextEntityHandle, searching downwards; for index 0 it gives 0 at once.
uint64_t TkwCADtoDWG::GetPrevEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) {
    for (int32_t i = AIndex - 1; AList && i >= 0 && i < AList->Count(); --i)
        if (TkwDXFEntity* prev = AList->GetEntity(i); IsEntityWritten(prev))
            return WrittenHandle(prev, false);
    return 0;
}

// Collects the handles of what a block contains and of the inserts that refer to it. Both results
// are cleared first, so a null block gives two empty lists.
void TkwCADtoDWG::ListBlockEntities(TkwDXFEntity* ABlock, std::vector<uint64_t>& AEntities,
                                    std::vector<uint64_t>& AInserts) {
    AEntities.clear();
    AInserts.clear();
    if (!ABlock) return;
    // The added viewport isn't among the block's own entities. It is listed first to match the
    // order in which WriteSpaceEntities writes it.
    if (ABlock == FPaperBlock && FAddedViewPort) AEntities.push_back(EntryHandle(FAddedViewPort));
    for (int32_t i = 0; i < ABlock->Count(); ++i) {
        TkwDXFEntity* entity = ABlock->GetEntity(i);
        if (!IsEntityWritten(entity)) continue;
        // An entity with a prepared group is listed by the handles of the group's written members,
        // not by its own, because those members are the objects that go into the file.
        const bool group = PrepareGroupPolylines(entity);
        const TkwDXFEntity* list = group ? GroupOf(entity) : nullptr;
        for (int32_t k = 0; list && k < list->Count(); ++k)
            if (TkwDXFEntity* child = list->GetEntity(k); IsEntityWritten(child))
                AEntities.push_back(WrittenHandle(child, true));
        if (!group) AEntities.push_back(EntryHandle(entity));
    }
    // The index from block to inserts is built on the first call by one pass over the blocks, and
    // later calls only look it up. The flag is needed for a drawing without inserts: the map stays
    // empty there, and without the flag each call would scan everything again.
    if (FInsertsOfBlocks.empty() && !FInsertsListed) {
        FInsertsListed = true;
        const TkwDXFConverter* converter = GetConverter();
        auto collect = [&](TkwDXFEntity* AList) {
            for (int32_t i = 0; AList && i < AList->Count(); ++i) {
                auto* insert = dynamic_cast<TkwDXFInsert*>(AList->GetEntity(i));
                // MTEXT and tolerances are inserts of blocks of their own.
                if (insert && (insert->EntType() == ceInsert || insert->EntType() == ceACADTable) &&
                    IsEntityWritten(insert) && insert->Block())
                    FInsertsOfBlocks[insert->Block()].push_back(EntryHandle(insert));
            }
        };
        for (int32_t i = 0; i < converter->GetCount(csBlocks); ++i) collect(converter->GetBlock(i));
    }
    if (const auto it = FInsertsOfBlocks.find(ABlock); it != FInsertsOfBlocks.end())
        AInserts = it->second;
}

// Writes the entities of one space in list order and gives each the handles of its written
// neighbours, with 0 at either end. AEntMode goes into the data of each entity; mode 1 also brings
// in the added viewport.
void TkwCADtoDWG::WriteSpaceEntities(TkwDXFEntity* ABlock, uint8_t AEntMode, uint64_t AOwner) {
    if (!ABlock) return;
    // The viewport made for the sheet is not in the block's list: it goes first.
    TkwDXFEntity* added = AEntMode == 1 ? FAddedViewPort : nullptr;
    // Index -1 makes the first written entity of the block the viewport's next neighbour; its
    // previous one is 0.
    if (added)
        ExportEntity(added, MakeDirectExportData(AEntMode, dwgBlockHeader, nullptr, 0,
                                                 GetNextEntityHandle(ABlock, -1), 0, AOwner));
    for (int32_t i = 0; i < ABlock->Count(); ++i) {
        TkwDXFEntity* entity = ABlock->GetEntity(i);
        if (!IsEntityWritten(entity)) continue;
        uint64_t prev = GetPrevEntityHandle(ABlock, i);
        // A previous handle of 0 marks the first written entity, which isn't always index 0. If
        // entity 0 is skipped, entity 1 is the one linked back to the viewport, so the chain
        // matches in both directions.
        if (added && prev == 0) prev = EntryHandle(added);
        ExportEntity(entity, MakeDirectExportData(AEntMode, dwgBlockHeader, nullptr, 0,
                                                  GetNextEntityHandle(ABlock, i), prev, AOwner));
    }
}

// The block test comes before the layer test, so an ENDBLK is written whatever layer the block
// object is on.
void TkwCADtoDWG::ExportEntity(TkwDXFEntity* AEntity, const TkwDirectExportData& AData) {
    // A block object stands for its ENDBLK.
    if (const auto* block = dynamic_cast<const TkwDXFBlock*>(AEntity))
        return WriteEndBlk(BlockRecordHandle(block), AData);
    // Layers named REDLINE are not in the file: neither is what stands on them.
    if (!IsEntityWritten(AEntity)) return;
    TkwDWGEntityWriter writer(*this, AEntity, AData);
    writer.Export();
}

// ----- simple geometric families

bool TkwDWGEntityWriter::WriteLineData() {
    const auto& line = static_cast<const TkwDXFLine&>(*Entity);
    TdwgLineData d{line.Point(), line.Point1(), line.ZThick(), line.Extrusion()};
    return WriteFields(d);
}

bool TkwDWGEntityWriter::WritePointData() {
    // The cast is checked, unlike in most families here, because an entity of another class may
    // arrive with the POINT code. False makes Framed drop the object.
    const auto* point = dynamic_cast<const TkwDXFPenLine*>(Entity);
    if (!point) return false;
    TdwgPointData d{point->Point(), point->ZThick(), point->Extrusion()};
    return WriteFields(d);
}

bool TkwDWGEntityWriter::WriteCircleArcData() {
    const auto& circle = static_cast<const TkwDXFCircle&>(*Entity);
    TdwgArcData d{{circle.Point(), circle.Radius(), circle.ZThick(), circle.Extrusion()}};
    // The code decides, not the class: for anything but an arc only the circle part of the data is
    // written, without the angles.
    if (Code != DwgCode(T::Arc)) return WriteFields(static_cast<TdwgCircleData&>(d));
    const auto& arc = static_cast<const TkwDXFArc&>(circle);
    // The model keeps degrees and the file takes radians, so 90 is written as about 1.5708.
    d.StartAngle = DegreesToRadians(arc.StartAngle());
    d.EndAngle = DegreesToRadians(arc.EndAngle());
    return WriteFields(d);
}

bool TkwDWGEntityWriter::WriteEllipseData() {
    const auto& ellipse = static_cast<const TkwDXFEllipse&>(*Entity);
    TdwgEllipseData d{ellipse.Point(), ellipse.RadPt(), ellipse.Extrusion(), ellipse.Ratio()};
    // The centre and the major axis are converted from the entity's own coordinate system to world
    // coordinates. With the default extrusion the two systems coincide and the step is skipped.
    if (IsNonDefaultExtrusion(d.Extrusion)) {
        OCSPointToWorld(d.Center, d.Extrusion);
        OCSPointToWorld(d.MajorAxis, d.Extrusion);
    }
    // Equal angles are the whole ellipse.
    const bool full = ellipse.StartAngle() == ellipse.EndAngle();
    // For example, 90 to 90 is written as 0 to 2π, since converting both angles would give an arc
    // of no length. Angles of 0 and 360 differ, so they are simply converted, with the same
    // result.
    d.StartAngle = full ? 0.0 : DegreesToRadians(ellipse.StartAngle());
    d.EndAngle = full ? 2 * M_PI : DegreesToRadians(ellipse.EndAngle());
    return WriteFields(d);
}

bool TkwDWGEntityWriter::WriteSolidData() {
    const auto& solid = static_cast<const TkwDXFSolid&>(*Entity);
    // There is one elevation for the whole figure, and it is taken from the Z of the first corner.
    TdwgSolidData d{solid.ZThick(),
                    solid.Point().Z,
                    {solid.Point(), solid.Point1(), solid.Point2(), solid.Point3()},
                    solid.Extrusion()};
    return WriteFields(d);
}

bool TkwDWGEntityWriter::Write3DFaceData() {
    const auto& face = static_cast<const TkwDXF3dFace&>(*Entity);
    TdwgFaceData d{{face.Point(), face.Point1(), face.Point2(), face.Point3()}, face.Flags()};
    return WriteFields(d);
}

bool TkwDWGEntityWriter::WriteRayData() {
    // Rays and construction lines share this layout; the type code that Framed has already written
    // tells them apart.
    const auto& ray = static_cast<const TkwDXFRay&>(*Entity);
    TdwgRayData d{ray.StartPoint(), ray.Direction()};
    return WriteFields(d);
}

}  // namespace ravlin
