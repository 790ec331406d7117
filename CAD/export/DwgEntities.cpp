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

// The type code of each kind before the refinements by class; 0 has no type of its own.
constexpr std::array<uint16_t, ceXline + 1> kKindCodes = [] {
    std::array<uint16_t, ceXline + 1> t{};
    const auto set = [&t](TkwCADEntities k, uint16_t c) { t[k] = c; };
    set(cePoint, 27), set(ceLine, 19), set(ceSolid, 31), set(ceTrace, 32), set(ceCircle, 18);
    set(ceArc, 17), set(ceEllipse, 35), set(cePolyline, 15), set(ceLWPolyline, 77);
    set(ceSpline, 36), set(ceHelix, 36), set(ceLeader, 45), set(ceInsert, 7);
    set(ceDimension, 21), set(ceTolerance, 46), set(ceMText, 44), set(ceShape, 33);
    set(ceText, 1), set(ceAttdef, 3), set(ceAttrib, 2), set(ce3dFace, 28);
    set(ceImageEnt, dwgCodeImage), set(ceViewport, 34), set(ceRegion, 37), set(ceBody, 39);
    set(ce3DSolid, 38), set(ceGradient, 78), set(ceOle2Frame, 74), set(cePolyPolygon, 78);
    set(ceGradientPolygon, 78), set(ceCurvePolygon, 78), set(ceHatch, 78), set(ceACADTable, 7);
    set(ceFlatPoly, 77), set(ceFlatHatch, 3006), set(ceProxy, 3007);
    set(ceWipeOut, dwgCodeWipeout), set(ceMLine, 47), set(ceMPolygon, dwgCodeMPolygon);
    set(ceIges, 38), set(ceStep, 38), set(ceBrep, 38), set(ceFlatPoly3D, 77), set(ceRay, 40);
    set(ceXline, 41);
    return t;
}();

struct TFamilyRow {
    uint16_t First, Last;  // the codes of the family
    TkwDWGEntityWriter::TFamily Write;
    bool Whole;
};

constexpr TFamilyRow kFamilies[] = {
    {1, 3, &TkwDWGEntityWriter::WriteTextData, false},
    {7, 8, &TkwDWGEntityWriter::WriteInsertData, false},
    {10, 14, &TkwDWGEntityWriter::WriteVertexData, false},
    {15, 16, &TkwDWGEntityWriter::WritePolylineData, false},
    {17, 18, &TkwDWGEntityWriter::WriteCircleArcData, false},
    {19, 19, &TkwDWGEntityWriter::WriteLineData, false},
    {20, 26, &TkwDWGEntityWriter::WriteDimensionData, false},
    {27, 27, &TkwDWGEntityWriter::WritePointData, false},
    {28, 28, &TkwDWGEntityWriter::Write3DFaceData, false},
    {29, 30, &TkwDWGEntityWriter::WritePolylineData, false},
    {31, 32, &TkwDWGEntityWriter::WriteSolidData, false},
    {33, 33, &TkwDWGEntityWriter::WriteShapeData, false},
    {34, 34, &TkwDWGEntityWriter::WriteViewportData, false},
    {35, 35, &TkwDWGEntityWriter::WriteEllipseData, false},
    {36, 36, &TkwDWGEntityWriter::WriteSplineData, false},
    {37, 39, &TkwDWGEntityWriter::WriteAsGroup, true},
    {40, 41, &TkwDWGEntityWriter::WriteRayData, false},
    {44, 44, &TkwDWGEntityWriter::WriteMTextData, false},
    {45, 45, &TkwDWGEntityWriter::WriteLeaderData, false},
    {46, 46, &TkwDWGEntityWriter::WriteToleranceData, false},
    {47, 47, &TkwDWGEntityWriter::WriteMLineData, false},
    {74, 74, &TkwDWGEntityWriter::WriteOle2FrameData, false},
    {77, 77, &TkwDWGEntityWriter::WriteLWPolylineData, false},
    {78, 78, &TkwDWGEntityWriter::WriteHatch, true},
    {dwgCodeMPolygon, dwgCodeMPolygon, &TkwDWGEntityWriter::WriteHatch, true},
    {dwgCodeWipeout, dwgCodeImage, &TkwDWGEntityWriter::WriteImageData, true},
    {3006, 3007, &TkwDWGEntityWriter::WriteAsGroup, true},
};

const TFamilyRow* FamilyOf(uint16_t ACode) {
    for (const TFamilyRow& row : kFamilies)
        if (ACode >= row.First && ACode <= row.Last) return &row;
    return nullptr;
}

// Kinds that are always written as the entities of their generated group.
bool IsGroupWritten(const TkwDXFEntity* AEntity) {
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
    return Out.Version() == acR2004;
}

uint16_t TkwDWGEntityWriter::EntityCode() const {
    const TkwCADEntities kind = Entity->EntType();
    uint16_t code = kind < kKindCodes.size() ? kKindCodes[kind] : 0;
    if (kind == cePolyline) {
        const auto* poly = dynamic_cast<const TkwDXFPolyline*>(Entity);
        if (poly && poly->IsMesh())
            code = 30;
        else if (poly && poly->IsPolyFaceMesh())
            code = 29;
        else if (poly && poly->Polyline3D())
            code = 16;
    } else if (const auto* vertex =
                   kind == ceEntity ? dynamic_cast<const TkwDXFVertex*>(Entity) : nullptr) {
        const auto* poly = dynamic_cast<const TkwDXFPolyline*>(Data.Owner);
        if ((vertex->Flags() & TkwDXFVertex::FlagPolyFaceRecord) &&
            vertex->PolyFaceVertexIndexes() && poly && poly->IsPolyFaceMesh())
            code = 14;
        else if (poly && poly->IsMesh())
            code = 12;
        else if (poly && poly->Polyline3D())
            code = 11;
        else if (poly && !poly->IsPolyFaceMesh())
            code = 10;
        else
            code = 13;
    } else if (kind == ceDimension) {
        code = DimensionCode();
    } else if (code == 7 && dynamic_cast<const TkwCADMInsert*>(Entity)) {
        code = 8;
    }
    if (Data.UseEntCode || (code == 0 && Data.EntDWGCode != 0)) code = Data.EntDWGCode;
    return code == 0 ? dwgCodePointAlt : code;
}

void TkwDWGEntityWriter::Export() {
    if (IsGroupWritten(Entity)) {
        if (!WriteAsGroup()) WriteAsPoint();
        return;
    }
    Code = EntityCode();
    const TFamilyRow* family = Code == dwgCodePointAlt ? nullptr : FamilyOf(Code);
    if (!family) {
        WriteAsPoint();
        return;
    }
    const bool written = family->Whole ? (this->*family->Write)() : Framed(Code, family->Write);
    if (!written) WriteAsPoint();
}

bool TkwDWGEntityWriter::Framed(uint16_t ACode, TFamily AFamily) {
    const uint64_t handle = Out.EntryHandle(Entity);
    auto bits = Out.NewBits();
    Code = ACode;
    Bits = bits.get();
    Handles.clear();
    Out.WriteCommonData(ACode, *bits, Data.EntMode, Entity, nullptr, handle);
    if (!(this->*AFamily)()) return false;
    TkwDWGHandleArray handles;
    Out.AddEntityHandles(handles, Entity, Data);
    handles.insert(handles.end(), Handles.begin(), Handles.end());
    Out.FinishObject(*bits, handles, ACode, handle);
    return true;
}

bool TkwDWGEntityWriter::WriteAsGroup() {
    return Out.PrepareGroupPolylines(Entity) && Out.ExportGroupAsPolylines(Entity, Data);
}

void TkwDWGEntityWriter::WriteAsPoint() {
    // The point takes the entity's handle: one the entity lacks is given back when the export
    // ends, and the point itself is the database's for as long as it is written.
    const uint64_t handle = Out.EntryHandle(Entity);
    TkwDXFConverter* converter = Out.GetConverter();
    auto* point = converter->MakeObject<TkwDXFPoint>();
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
    point->AssignEntity(Entity);
    point->SetVisible(false);
    point->SetVisibility(false);
    if (const auto* vertex = dynamic_cast<const TkwDXFVertex*>(Entity))
        point->SetPoint(vertex->Point());
    else if (const auto* pen = dynamic_cast<const TkwDXFCustomVertex*>(Entity))
        point->SetPoint(pen->Point());
    point->SetHandle(handle);
    TkwDWGEntityWriter substitute(Out, point, Data);
    substitute.Framed(27, &TkwDWGEntityWriter::WritePointData);
}

// ----- the spaces

bool TkwCADtoDWG::IsEntityWritten(const TkwDXFEntity* AEntity) {
    return AEntity && !IsOnRedlineLayer(AEntity);
}

uint64_t TkwCADtoDWG::WrittenHandle(TkwDXFEntity* AEntity, bool AFirst) {
    return ResolveHandle(AEntity, true, AFirst, false, "", 0);
}

uint64_t TkwCADtoDWG::GetNextEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) {
    for (int32_t i = AIndex + 1; AList && i >= 0 && i < AList->Count(); ++i)
        if (TkwDXFEntity* next = AList->GetEntity(i); IsEntityWritten(next))
            return WrittenHandle(next, true);
    return 0;
}

uint64_t TkwCADtoDWG::GetPrevEntityHandle(const TkwDXFEntity* AList, int32_t AIndex) {
    for (int32_t i = AIndex - 1; AList && i >= 0 && i < AList->Count(); --i)
        if (TkwDXFEntity* prev = AList->GetEntity(i); IsEntityWritten(prev))
            return WrittenHandle(prev, false);
    return 0;
}

void TkwCADtoDWG::ListBlockEntities(TkwDXFEntity* ABlock, std::vector<uint64_t>& AEntities,
                                    std::vector<uint64_t>& AInserts) {
    AEntities.clear();
    AInserts.clear();
    if (!ABlock) return;
    if (ABlock == FPaperBlock && FAddedViewPort) AEntities.push_back(EntryHandle(FAddedViewPort));
    for (int32_t i = 0; i < ABlock->Count(); ++i) {
        TkwDXFEntity* entity = ABlock->GetEntity(i);
        if (!IsEntityWritten(entity)) continue;
        const bool group = PrepareGroupPolylines(entity);
        const TkwDXFEntity* list = group ? GroupOf(entity) : nullptr;
        for (int32_t k = 0; list && k < list->Count(); ++k)
            if (TkwDXFEntity* child = list->GetEntity(k); IsEntityWritten(child))
                AEntities.push_back(WrittenHandle(child, true));
        if (!group) AEntities.push_back(EntryHandle(entity));
    }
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

void TkwCADtoDWG::WriteSpaceEntities(TkwDXFEntity* ABlock, uint8_t AEntMode, uint64_t AOwner) {
    if (!ABlock) return;
    // The viewport made for the sheet is not in the block's list: it goes first.
    TkwDXFEntity* added = AEntMode == 1 ? FAddedViewPort : nullptr;
    if (added)
        ExportEntity(added, MakeDirectExportData(AEntMode, dwgBlockHeader, nullptr, 0,
                                                 GetNextEntityHandle(ABlock, -1), 0, AOwner));
    for (int32_t i = 0; i < ABlock->Count(); ++i) {
        TkwDXFEntity* entity = ABlock->GetEntity(i);
        if (!IsEntityWritten(entity)) continue;
        uint64_t prev = GetPrevEntityHandle(ABlock, i);
        if (added && prev == 0) prev = EntryHandle(added);
        ExportEntity(entity, MakeDirectExportData(AEntMode, dwgBlockHeader, nullptr, 0,
                                                  GetNextEntityHandle(ABlock, i), prev, AOwner));
    }
}

void TkwCADtoDWG::ExportEntity(TkwDXFEntity* AEntity, const TkwDirectExportData& AData) {
    // Layers named REDLINE are not in the file: neither is what stands on them.
    if (!IsEntityWritten(AEntity)) return;
    TkwDWGEntityWriter writer(*this, AEntity, AData);
    writer.Export();
}

// ----- simple geometric families

bool TkwDWGEntityWriter::WriteLineData() {
    const auto& line = static_cast<const TkwDXFLine&>(*Entity);
    const TFPoint a = line.Point(), b = line.Point1();
    const bool zeroZ = a.Z == 0 && b.Z == 0;
    Bits->WriteBit(zeroZ);
    Bits->WriteRD(a.X);
    Bits->WriteDD(b.X, a.X);
    Bits->WriteRD(a.Y);
    Bits->WriteDD(b.Y, a.Y);
    if (!zeroZ) {
        Bits->WriteRD(a.Z);
        Bits->WriteDD(b.Z, a.Z);
    }
    Bits->WriteBT(line.ZThick());
    Bits->WriteBE(line.Extrusion());
    return true;
}

bool TkwDWGEntityWriter::WritePointData() {
    const auto* point = dynamic_cast<const TkwDXFPenLine*>(Entity);
    if (!point) return false;
    Bits->Write3BD(point->Point());
    Bits->WriteBT(point->ZThick());
    Bits->WriteBE(point->Extrusion());
    Bits->WriteBD(0);
    return true;
}

bool TkwDWGEntityWriter::WriteCircleArcData() {
    const auto& circle = static_cast<const TkwDXFCircle&>(*Entity);
    Bits->Write3BD(circle.Point());
    Bits->WriteBD(circle.Radius());
    Bits->WriteBT(circle.ZThick());
    Bits->WriteBE(circle.Extrusion());
    if (Code == 17) {
        const auto& arc = static_cast<const TkwDXFArc&>(circle);
        Bits->WriteBD(DegreesToRadians(arc.StartAngle()));
        Bits->WriteBD(DegreesToRadians(arc.EndAngle()));
    }
    return true;
}

bool TkwDWGEntityWriter::WriteEllipseData() {
    const auto& ellipse = static_cast<const TkwDXFEllipse&>(*Entity);
    const TFPoint extrusion = ellipse.Extrusion();
    TFPoint centre = ellipse.Point(), axis = ellipse.RadPt();
    if (IsNonDefaultExtrusion(extrusion)) {
        OCSPointToWorld(centre, extrusion);
        OCSPointToWorld(axis, extrusion);
    }
    Bits->Write3BD(centre);
    Bits->Write3BD(axis);
    Bits->Write3BD(extrusion);
    Bits->WriteBD(ellipse.Ratio());
    // Equal angles are the whole ellipse.
    const bool full = ellipse.StartAngle() == ellipse.EndAngle();
    Bits->WriteBD(full ? 0.0 : DegreesToRadians(ellipse.StartAngle()));
    Bits->WriteBD(full ? 2 * M_PI : DegreesToRadians(ellipse.EndAngle()));
    return true;
}

bool TkwDWGEntityWriter::WriteSolidData() {
    const auto& solid = static_cast<const TkwDXFSolid&>(*Entity);
    Bits->WriteBT(solid.ZThick());
    Bits->WriteBD(solid.Point().Z);
    for (const TFPoint& p : {solid.Point(), solid.Point1(), solid.Point2(), solid.Point3()})
        Bits->Write2RD(p);
    Bits->WriteBE(solid.Extrusion());
    return true;
}

bool TkwDWGEntityWriter::Write3DFaceData() {
    const auto& face = static_cast<const TkwDXF3dFace&>(*Entity);
    const TFPoint corners[4] = {face.Point(), face.Point1(), face.Point2(), face.Point3()};
    const int32_t flags = face.Flags();
    Bits->WriteBit(flags == 0);
    Bits->WriteBit(corners[0].Z == 0);
    Bits->WriteRD(corners[0].X);
    Bits->WriteRD(corners[0].Y);
    if (corners[0].Z != 0) Bits->WriteRD(corners[0].Z);
    for (int i = 1; i < 4; ++i) Bits->Write3DD(corners[i], corners[i - 1]);
    if (flags != 0) Bits->WriteBS(flags);
    return true;
}

bool TkwDWGEntityWriter::WriteRayData() {
    const auto& ray = static_cast<const TkwDXFRay&>(*Entity);
    Bits->Write3BD(ray.StartPoint());
    Bits->Write3BD(ray.Direction());
    return true;
}

}  // namespace ravlin
