// The ENTITIES section of the DXF writer and the record of each kind of entity, also used for
// the contents of blocks.
#include <array>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextUtils.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/export/DxfGroupWriter.h"
#include "CAD/model/AcadTable.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Fills.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Leader.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MLines.h"
#include "CAD/model/MText.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Rays.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

// Record is the value of group 0. Subclass leaves out the "AcDb" that WriteSubclass puts in front,
// so ceLine gives "LINE" and "AcDbLine".
struct TEntityName {
    std::string_view Record, Subclass;
};

// The record and subclass of each kind; kinds never written keep the names of their family.
constexpr std::array<TEntityName, ceXline + 1> kEntityNames = [] {
    // Indexed directly by kind, so the array has to reach the highest kind set below. The table is
    // built at compile time, where an index past its end is an error. A kind without a row keeps
    // two empty names.
    std::array<TEntityName, ceXline + 1> t{};
    const auto set = [&t](TkwCADEntities k, std::string_view r, std::string_view s) {
        t[k] = {r, s};
    };
    set(ceEntity, "#ENTITY", "Entity");
    set(cePoint, "POINT", "Point");
    set(ceLine, "LINE", "Line");
    set(ceSolid, "SOLID", "Trace");
    set(ceTrace, "TRACE", "Trace");
    set(ceCircle, "CIRCLE", "Circle");
    set(ceArc, "ARC", "Circle");
    set(ceEllipse, "ELLIPSE", "Ellipse");
    set(cePolyline, "POLYLINE", "3dPolyline");
    set(ceLWPolyline, "LWPOLYLINE", "Polyline");
    set(ceSpline, "SPLINE", "Spline");
    set(ceHelix, "SPLINE", "Spline");
    set(ceLeader, "LEADER", "Leader");
    set(ceInsert, "INSERT", "BlockReference");
    set(ceDimension, "DIMENSION", "Dimension");
    set(ceTolerance, "TOLERANCE", "Fcf");
    set(ceMText, "MTEXT", "MText");
    set(ceShape, "SHAPE", "Shape");
    set(ceText, "TEXT", "Text");
    set(ceAttdef, "ATTDEF", "Text");
    set(ceAttrib, "ATTRIB", "Text");
    set(ce3dFace, "3DFACE", "Face");
    set(ceImageEnt, "IMAGE", "RasterImage");
    set(ceViewport, "VIEWPORT", "Viewport");
    set(ceRegion, "REGION", "ModelerGeometry");
    set(ceBody, "BODY", "ModelerGeometry");
    set(ce3DSolid, "3DSOLID", "ModelerGeometry");
    set(cePattern, "#PATTERN", "Pattern");
    set(ceGradient, "HATCH", "Hatch");
    set(ceOle2Frame, "OLE2FRAME", "Ole2Frame");
    set(cePolyPolygon, "HATCH", "Hatch");
    set(ceGradientPolygon, "HATCH", "Hatch");
    set(ceCurvePolygon, "HATCH", "Hatch");
    set(ceHatch, "HATCH", "Hatch");
    set(ceACADTable, "INSERT", "BlockReference");
    set(ceFlatPoly, "LWPOLYLINE", "Polyline");
    set(ceFlatHatch, "HATCH", "Hatch");
    set(ceXRef, "XREF", "Xref");
    set(ceProxy, "ACAD_PROXY_ENTITY", "ProxyEntity");
    set(cePath, "POLYLINE", "3dPolyline");
    set(ceWipeOut, "WIPEOUT", "Wipeout");
    set(ceMLine, "MLINE", "Mline");
    set(ceMPolygon, "MPOLYGON", "MPolygon");
    set(ceSurface, "SURFACE", "Surface");
    set(ceSeqEnd, "ENDSEC", "Endsec");
    set(ceSolidObject, "#ENTITY", "Entity");
    set(ceIges, "3DSOLID", "ModelerGeometry");
    set(ceStep, "3DSOLID", "ModelerGeometry");
    set(ceBrep, "3DSOLID", "ModelerGeometry");
    set(ceFlatPoly3D, "POLYLINE", "3dPolyline");
    set(ceRay, "RAY", "Ray");
    set(ceXline, "XLINE", "Xline");
    return t;
}();

// The subclass of each dimension kind, before "Dimension".
constexpr std::string_view kDimensionSubclasses[] = {
    "Rotated", "Aligned", "2LineAngular", "Diametric", "Radial", "3PointAngular", "Ordinate"};

// The longest piece of an MTEXT text in one group. WriteMText puts full pieces under group 3 and
// the last one under group 1.
constexpr int32_t kMTextPiece = 250;

// The comparison is exact: a direction that differs from (0, 0, 1) in its last digit is still
// written and still converted. For the default direction the object coordinate system is the
// world's, so callers can skip the conversion.
bool IsDefaultExtrusion(const TFPoint& E) {
    return E.X == 0 && E.Y == 0 && E.Z == 1;
}

// MTEXT's text with tabs and line breaks as its codes.
std::string MTextGroupText(std::string_view AText) {
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        const char ch = AText[i];
        if (ch == '\t') {
            out += "^I";
        } else if (ch == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') {
            out += "\\P";
            // Steps over the line feed of the pair, which would otherwise follow as "^J": "a", CR,
            // LF, "b" gives "a\Pb" with a single paragraph break.
            ++i;
        } else if (ch == '\n') {
            out += "^J";
        } else {
            out += ch;
        }
    }
    return out;
}

// TEXT's value: a caret stays a caret when read back.
std::string TextGroupText(std::string_view AText) {
    std::string out;
    out.reserve(AText.size());
    for (char ch : AText) {
        out += ch;
        // In DXF texts a caret begins a control code, and a caret with a space stands for the
        // caret itself: "5^2" is written as "5^ 2".
        if (ch == '^') out += ' ';
    }
    return out;
}

std::string StyleName(const TkwDXFEntity* AStyle) {
    return AStyle ? AStyle->Name() : std::string();
}

}  // namespace

// ----- record starts and small groups

void TkwCADtoDXF::WriteEntityStart(const TkwDXFEntity* AEntity, std::string_view AName,
                                   std::string_view ALayer) {
    // Groups go out in the order a record needs: type, handle, extension dictionary, subclass,
    // space, layer. AEntity may be null for records that exist only in the file, such as VERTEX
    // and SEQEND; their callers pass the layer themselves.
    WriteStr(0, AName);
    WriteHandle(AEntity, 0);
    // The kind is tested before the cast, so only a reference is asked for its clip. ObjectHandle
    // gives the same handle whenever it is asked for the same dictionary, so the number written
    // here holds for the rest of the export.
    if (Version() >= acR2000 && AEntity && AEntity->EntType() == ceInsert &&
        static_cast<const TkwDXFInsert*>(AEntity)->FindInsertClip()) {
        WriteStr(102, "{ACAD_XDICTIONARY");
        WriteHandleValue(360, ObjectHandle(AEntity->Dictionary()));
        WriteStr(102, "}");
    }
    WriteSubclass("Entity");
    // A record without group 67 belongs to model space, so the group is written only for paper
    // space.
    if (FPaperMode) WriteInt(67, 1);
    if (ALayer.empty())
        WriteStr(8, GetLayerName(AEntity));
    else
        WriteStr(8, ALayer);
}

void TkwCADtoDXF::WriteEntityHeaderAs(TkwDXFEntity* AEntity, std::string_view AName,
                                      std::string_view ASubclass) {
    // The record name and subclass are passed separately from the entity so that one kind can be
    // written as another, as when a curve becomes a POLYLINE. The properties still come from the
    // entity, and the tests below go by its real kind.
    WriteEntityStart(AEntity, AName, {});
    const TkwCADEntities kind = AEntity->EntType();
    // An MPOLYGON's own subclass comes later, after its "version".
    if (kind == ceMPolygon) {
        WriteInt(70, 1);
    } else {
        WriteSubclass(ASubclass);
    }
    // Visibility and line type scale are written only when they differ from what readers assume
    // without the group. Group 6 likewise appears only for an entity with a line type of its own.
    if (!AEntity->Visible()) WriteInt(60, 1);
    WriteLineWeight(AEntity->LineWeight());
    WriteColor(AEntity->ColorCAD(), 1);
    if (AEntity->LineTypeScale() != 1) WriteFloat(48, AEntity->LineTypeScale());
    if (AEntity->HasPenLineType()) WriteLineTypeName(AEntity->LineType());
    // These kinds get their extrusion here, so their writers must not write group 210 again. The
    // other writers place it themselves, usually after their geometry.
    if (kind == ceSolid || kind == ceCircle || kind == ceArc || kind == ceEllipse)
        WriteExtrusion(AEntity->Extrusion());
    if (kind == ceMPolygon) WriteSubclass(ASubclass);
}

void TkwCADtoDXF::WriteEntityHeader(TkwDXFEntity* AEntity) {
    // No bounds check is made here; EntityWriter makes one for the entities that ExportEntity
    // dispatches.
    const TEntityName& name = kEntityNames[AEntity->EntType()];
    WriteEntityHeaderAs(AEntity, name.Record, name.Subclass);
}

// Readers take a missing group 210 as (0, 0, 1), so leaving it out loses nothing. WriteThickness
// works the same way, with 0 for a missing group 39.
void TkwCADtoDXF::WriteExtrusion(const TFPoint& AExtrusion) {
    if (!IsDefaultExtrusion(AExtrusion)) WritePoint(210, AExtrusion);
}

void TkwCADtoDXF::WriteThickness(double AThickness) {
    if (AThickness != 0) WriteFloat(39, AThickness);
}

void TkwCADtoDXF::WriteLineTypeName(const TkwDXFEntity* ALineType) {
    if (ALineType) WriteStr(6, MakeValidTableName(ALineType->Name()));
}

// For records whose points the format keeps in world coordinates though the drawing holds them in
// the entity's own system. The point is taken by value, so the conversion does not reach the
// caller's copy.
void TkwCADtoDXF::WriteOCSPointAsWorld(int32_t ACode, TFPoint APoint, const TFPoint& AExtrusion) {
    if (!IsDefaultExtrusion(AExtrusion)) OCSPointToWorld(APoint, AExtrusion);
    WritePoint(ACode, APoint);
}

// The opposite of WriteOCSPointAsWorld: a world point goes out in the system that the extrusion
// defines.
void TkwCADtoDXF::WritePointToOCS(int32_t ACode, TFPoint APoint, const TFPoint& AExtrusion) {
    if (!IsDefaultExtrusion(AExtrusion)) WorldToOCS(APoint, AExtrusion);
    WritePoint(ACode, APoint);
}

// Closes the vertices of a POLYLINE or the attributes of an INSERT. It belongs after a record that
// announced followers with group 66; without it a reader would take the next entities for more of
// them.
void TkwCADtoDXF::WriteSeqEnd() {
    WriteEntityStart(nullptr, "SEQEND", "0");
}

// ----- the section

void TkwCADtoDXF::WriteEntitiesSection() {
    WriteSectionStart("ENTITIES");
    WriteLayoutEntities(GetConverter()->ModelLayout());
    WriteLayoutEntities(GetPaperLayout());
    // WriteEntityStart adds group 67 to every record while this is set, so it must not stay on
    // after the paper layout.
    FPaperMode = false;
    WriteSectionEnd();
}

void TkwCADtoDXF::WriteLayoutEntities(TkwDXFEntity* ALayout) {
    if (!ALayout) return;
    // Cleared for each layout and set by WriteViewport when it meets the viewport numbered 1. One
    // that ExportEntity leaves out for its layer never gets there, so the sheet then receives the
    // viewport made below.
    FHasViewPortWindow = false;
    // Has to be set before the loop, since each record started in it reads the mode.
    FPaperMode = ALayout != GetConverter()->ModelLayout();
    for (int32_t i = 0; i < ALayout->Count(); ++i)
        if (TkwDXFEntity* entity = ALayout->GetEntity(i)) ExportEntity(entity, {});
    // A sheet shows nothing of the model without its overall viewport.
    if (FPaperMode && !FHasViewPortWindow) {
        // This viewport is made only for the file. It goes through ExportEntity like the others
        // and is dropped once its record is written.
        TkwDXFViewport* viewport = CreateLayoutViewport(ALayout, 0);
        ExportEntity(viewport, {});
        DropTemporary(viewport);
    }
}

TkwCADtoDXF::TEntityWriter TkwCADtoDXF::EntityWriter(TkwCADEntities AKind) {
    struct TRow {
        TkwCADEntities Kind;
        TEntityWriter Writer;
    };
    // Each writer casts the entity to the class of its kind without checking, so a row must pair a
    // kind only with a writer for that class. Kinds that differ in a few groups share a writer,
    // which then tests the kind.
    static constexpr TRow kRows[] = {
        {cePoint, &TkwCADtoDXF::WritePointEntity},
        {ceLine, &TkwCADtoDXF::WriteLine},
        {ceSolid, &TkwCADtoDXF::WriteSolid},
        {ceTrace, &TkwCADtoDXF::WriteSolid},
        {ceCircle, &TkwCADtoDXF::WriteCircle},
        {ceArc, &TkwCADtoDXF::WriteCircle},
        {ceEllipse, &TkwCADtoDXF::WriteEllipse},
        {cePolyline, &TkwCADtoDXF::WritePolylines},
        {ceLWPolyline, &TkwCADtoDXF::WritePolylines},
        {cePath, &TkwCADtoDXF::WritePolylines},
        {ceSpline, &TkwCADtoDXF::WriteSpline},
        {ceHelix, &TkwCADtoDXF::WriteSpline},
        {ceLeader, &TkwCADtoDXF::WriteLeader},
        {ceInsert, &TkwCADtoDXF::WriteInsert},
        {ceDimension, &TkwCADtoDXF::WriteDimension},
        {ceTolerance, &TkwCADtoDXF::WriteTolerance},
        {ceMText, &TkwCADtoDXF::WriteMText},
        {ceShape, &TkwCADtoDXF::WriteShape},
        {ceText, &TkwCADtoDXF::WriteText},
        {ceAttdef, &TkwCADtoDXF::WriteText},
        {ceAttrib, &TkwCADtoDXF::WriteText},
        {ce3dFace, &TkwCADtoDXF::WriteSolid},
        {ceImageEnt, &TkwCADtoDXF::WriteImage},
        {ceViewport, &TkwCADtoDXF::WriteViewport},
        {ceRegion, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ceBody, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ce3DSolid, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ceIges, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ceStep, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ceBrep, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ceFlatPoly, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ceFlatPoly3D, &TkwCADtoDXF::WriteGroupAsPolylines},
        {ceGradient, &TkwCADtoDXF::WriteHatch},
        {cePolyPolygon, &TkwCADtoDXF::WriteHatch},
        {ceGradientPolygon, &TkwCADtoDXF::WriteHatch},
        {ceCurvePolygon, &TkwCADtoDXF::WriteHatch},
        {ceHatch, &TkwCADtoDXF::WriteHatch},
        {ceMPolygon, &TkwCADtoDXF::WriteHatch},
        {ceOle2Frame, &TkwCADtoDXF::WriteOle2Frame},
        {ceACADTable, &TkwCADtoDXF::WriteAcadTable},
        {ceFlatHatch, &TkwCADtoDXF::WriteFlatHatch},
        {ceProxy, &TkwCADtoDXF::WriteProxy},
        {ceWipeOut, &TkwCADtoDXF::WriteImage},
        {ceMLine, &TkwCADtoDXF::WriteMLine},
        {ceRay, &TkwCADtoDXF::WriteRay},
        {ceXline, &TkwCADtoDXF::WriteRay},
    };
    // Turns the rows into an array indexed by kind at compile time, so finding a writer is one
    // lookup. If a kind had two rows the later one would win.
    static constexpr std::array<TEntityWriter, ceXline + 1> kByKind = [] {
        std::array<TEntityWriter, ceXline + 1> t{};
        for (const TRow& row : kRows) t[row.Kind] = row.Writer;
        return t;
    }();
    // Null both for a kind past the end of the table and for one without a row, such as ceSurface
    // or ceXRef. ExportEntity then leaves the entity out and the export goes on.
    return AKind < kByKind.size() ? kByKind[AKind] : nullptr;
}

// The single way in for layout entities, block contents and a proxy's parts. A null entity is
// accepted, so callers may pass on what GetEntity returns without a test.
void TkwCADtoDXF::ExportEntity(TkwDXFEntity* AEntity, const TkwDirectExportData&) {
    if (!AEntity) return;
    // Layers named REDLINE are not in the file: neither is what stands on them.
    if (IsOnRedlineLayer(AEntity)) return;
    if (const TEntityWriter writer = EntityWriter(AEntity->EntType())) (this->*writer)(AEntity);
}

// ----- simple records

void TkwCADtoDXF::WritePointEntity(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFPoint*>(AEntity);
    WriteEntityHeader(e);
    WriteThickness(e->ZThick());
    WritePoint(10, e->Point());
    WriteExtrusion(e->Extrusion());
    WriteXData(e);
}

void TkwCADtoDXF::WriteLine(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFLine*>(AEntity);
    WriteEntityHeader(e);
    WriteThickness(e->ZThick());
    WritePoint(10, e->Point());
    WritePoint(11, e->Point1());
    WriteExtrusion(e->Extrusion());
    WriteXData(e);
}

void TkwCADtoDXF::WriteSolid(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFSolid*>(AEntity);
    WriteEntityHeader(e);
    // SOLID, TRACE and 3DFACE share the layout of corners in groups 10 to 13 and differ only in
    // the groups after them.
    WritePoint(10, e->Point());
    WritePoint(11, e->Point1());
    WritePoint(12, e->Point2());
    WritePoint(13, e->Point3());
    // A SOLID has its extrusion in the header; a face has its invisible edges.
    if (e->EntType() == ceTrace) WriteExtrusion(e->Extrusion());
    if (e->EntType() == ce3dFace) WriteInt(70, e->Flags());
    WriteXData(e);
}

void TkwCADtoDXF::WriteCircle(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFCircle*>(AEntity);
    WriteEntityHeader(e);
    WriteThickness(e->ZThick());
    WritePoint(10, e->Point());
    WriteFloat(40, e->Radius());
    // The arc's angles follow a subclass marker of their own, after the circle's groups. They stay
    // in degrees, unlike the ellipse's parameters.
    if (e->EntType() == ceArc) {
        auto* arc = static_cast<TkwDXFArc*>(e);
        WriteSubclass("Arc");
        WriteFloat(50, arc->StartAngle());
        WriteFloat(51, arc->EndAngle());
    }
    WriteXData(e);
}

void TkwCADtoDXF::WriteEllipse(TkwDXFEntity* AEntity) {
    // ELLIPSE came with R13, so older files get a POLYLINE through the curve's flattened points.
    if (Version() < acR13) {
        WriteFlattenedPolyline(AEntity);
        return;
    }
    auto* e = static_cast<TkwDXFEllipse*>(AEntity);
    WriteEntityHeader(e);
    const TFPoint extrusion = e->Extrusion();
    // ELLIPSE keeps its centre and its major axis in world coordinates, while the entity holds
    // them in the system of its extrusion. Group 11 is the axis end relative to the centre; the
    // conversion turns about the origin, so it suits a vector as well as a point.
    WriteOCSPointAsWorld(10, e->Point(), extrusion);
    WriteOCSPointAsWorld(11, e->RadPt(), extrusion);
    WriteFloat(40, e->Ratio());
    // Equal angles mean a whole ellipse, and both groups are then left out. Otherwise the degrees
    // become radians: 0 and 90 are written as 0 and about 1.5708.
    if (std::fabs(e->EndAngle() - e->StartAngle()) > 1e-6) {
        WriteFloat(41, DegreesToRadians(e->StartAngle()));
        WriteFloat(42, DegreesToRadians(e->EndAngle()));
    }
}

void TkwCADtoDXF::WriteRay(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFRay*>(AEntity);
    WriteEntityHeader(e);
    WriteThickness(e->ZThick());
    WritePoint(10, e->StartPoint());
    // Group 11 of RAY and XLINE is a direction from the start point, not a second point on the
    // line.
    WritePoint(11, e->Direction());
    WriteXData(e);
}

// ----- polylines

void TkwCADtoDXF::WritePolylines(TkwDXFEntity* AEntity) {
    // An entity of these kinds that is not a TkwDXFPolyline has no vertices to write, so its
    // flattened points are used instead.
    auto* poly = dynamic_cast<TkwDXFPolyline*>(AEntity);
    if (!poly) {
        WriteFlattenedPolyline(AEntity);
        return;
    }
    if (poly->VertexCount() == 0) return;
    // LWPOLYLINE exists from R14. Before that a light polyline is written as a POLYLINE with
    // VERTEX records, and the second argument tells the writer where it came from.
    if (poly->EntType() == ceLWPolyline && Version() >= acR14)
        WriteLightPolyline(poly);
    else
        WriteHeavyPolyline(poly, poly->EntType() == ceLWPolyline);
}

void TkwCADtoDXF::WriteHeavyPolyline(TkwDXFEntity* AEntity, bool AFromLight) {
    auto* e = static_cast<TkwDXFPolyline*>(AEntity);
    // A light polyline is never asked whether it is a mesh: its flags belong to another record
    // type, and reading them as mesh bits could give it the wrong subclass and counts.
    const bool mesh = !AFromLight && e->IsMesh();
    const bool faces = !AFromLight && e->IsPolyFaceMesh();
    WriteEntityHeaderAs(e, "POLYLINE",
                        mesh ? "PolygonMesh" : (faces ? "PolyFaceMesh" : "3dPolyline"));
    WriteInt(66, 1);
    // Only Z means something here: group 10 of a POLYLINE carries the elevation, with X and Y
    // zero.
    WritePoint(10, {0, 0, e->Elevation()});
    WriteThickness(e->ZThick());
    WriteInt(70, e->Flags());
    // A global width takes the place of the separate start and end widths: 0.5 is written as 40 =
    // 0.5 and 41 = 0.5.
    if (e->GlobalWidth() != 0) {
        WriteFloat(40, e->GlobalWidth());
        WriteFloat(41, e->GlobalWidth());
    } else {
        WriteFloat(40, e->StartWidth());
        WriteFloat(41, e->EndWidth());
    }
    if (mesh || faces) {
        if (e->MeshM() > 0) WriteInt(71, e->MeshM());
        if (e->MeshN() > 0) WriteInt(72, e->MeshN());
    }
    WriteExtrusion(e->Extrusion());
    WriteXData(e);
    // The VERTEX records are started without an entity, so they are given the polyline's layer by
    // name and stand on the same layer as their polyline.
    const std::string layer = GetLayerName(e);
    for (int32_t i = 0; i < e->VertexCount(); ++i) {
        const TkwDXFVertex* v = e->GetVertex(i);
        // A missing vertex can be passed over because POLYLINE does not state how many vertices
        // follow; SEQEND ends the list.
        if (!v) continue;
        WriteEntityStart(nullptr, "VERTEX", layer);
        if (faces && v->IsPolyfaceMeshVertex()) {
            WriteSubclass("FaceRecord");
        } else {
            WriteSubclass("Vertex");
            if (mesh)
                WriteSubclass("PolygonMeshVertex");
            else if (faces)
                WriteSubclass("PolyFaceMeshVertex");
            else
                WriteSubclass("3dPolylineVertex");
        }
        WriteColor(e->ColorCAD(), 1);
        // Vertices of a 2D polyline stay in its object coordinate system, as the file keeps them.
        WritePoint(10, v->Point());
        if (v->StartWidth() != 0) WriteFloat(40, v->StartWidth());
        if (v->EndWidth() != 0) WriteFloat(41, v->EndWidth());
        if (v->Bulge() != 0) WriteFloat(42, v->Bulge());
        WriteInt(70, v->Flags());
        // A face names its corners in groups 71 to 74, and a zero means no corner. The indexes 1,
        // 2, 3, 0 describe a triangle, written as 71 = 1, 72 = 2, 73 = 3 with no group 74.
        if (const TkwPolyFaceVertexIndexes* indexes = v->PolyFaceVertexIndexes())
            for (int32_t k = 0; k < 4; ++k)
                if ((*indexes)[size_t(k)] != 0) WriteInt(71 + k, (*indexes)[size_t(k)]);
    }
    WriteSeqEnd();
}

void TkwCADtoDXF::WriteLightPolyline(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFPolyline*>(AEntity);
    WriteEntityHeader(e);
    WriteThickness(e->ZThick());
    WriteFloat(38, e->Elevation());
    // A reader expects exactly this many points under group 10. The loop below therefore writes
    // the origin for a missing vertex instead of skipping it.
    WriteInt(90, e->VertexCount());
    WriteInt(70, e->Flags());
    if (e->GlobalWidth() != 0) WriteFloat(43, e->GlobalWidth());
    for (int32_t i = 0; i < e->VertexCount(); ++i) {
        const TkwDXFVertex* v = e->GetVertex(i);
        const TFPoint p = v ? v->Point() : TFPoint{};
        WritePoint2D(10, p);
        // Both widths go out when either is not zero, so a segment tapering from 0 to 2 gets 40 =
        // 0 and 41 = 2. Groups after a point belong to that point until the next group 10.
        if (v && (v->StartWidth() != 0 || v->EndWidth() != 0)) {
            WriteFloat(40, v->StartWidth());
            WriteFloat(41, v->EndWidth());
        }
        if (v && v->Bulge() != 0) WriteFloat(42, v->Bulge());
    }
    WriteExtrusion(e->Extrusion());
    WriteXData(e);
}

// A path, or a curve the version cannot hold, as a 3D polyline through its flattened points.
void TkwCADtoDXF::WriteFlattenedPolyline(TkwDXFEntity* AEntity) {
    // An entity that is no base polyline, or has no points, writes nothing. The tests come before
    // the first group, so no half-written record is left in the file.
    auto* e = dynamic_cast<TkwCADBasePolyline*>(AEntity);
    if (!e || !e->HasPoints()) return;
    const TFPointList& points = e->PolyPoints();
    if (points.Count() == 0) return;
    WriteEntityHeaderAs(e, "POLYLINE", "3dPolyline");
    WriteInt(66, 1);
    WritePoint(10, {0, 0, 0});
    WriteThickness(e->ZThick());
    // Of the entity's flags only the closed bit is kept, and the 3D bit is added. The other bits
    // describe the original curve and would be wrong for a plain run of straight segments.
    WriteInt(70, (e->Flags() & TkwCADBasePolyline::FlagClosed) | TkwDXFPolyline::Flag3D);
    WriteXData(e);
    const std::string layer = GetLayerName(e);
    for (int32_t i = 0; i < points.Count(); ++i) {
        WriteEntityStart(nullptr, "VERTEX", layer);
        WriteSubclass("Vertex");
        WriteSubclass("3dPolylineVertex");
        WritePoint(10, points[i]);
        // 32 marks a vertex of a 3D polyline and has to agree with the 3D bit in the POLYLINE
        // record above.
        WriteInt(70, 32);
    }
    WriteSeqEnd();
}

void TkwCADtoDXF::WriteSpline(TkwDXFEntity* AEntity) {
    // SPLINE, like ELLIPSE, came with R13.
    if (Version() < acR13) {
        WriteFlattenedPolyline(AEntity);
        return;
    }
    auto* e = static_cast<TkwDXFSpline*>(AEntity);
    WriteEntityHeader(e);
    WriteInt(70, e->Flags());
    WriteInt(71, e->Degree());
    // A cubic curve has four knots more than control points, so 8 points with 12 knots take the
    // normal branch. The same 12 knots with no control points exceed 0 + 4 and send the curve out
    // as fit points.
    if (e->KnotCount() > e->ControlCount() + 4) {
        // Knots without their control points: the curve as fit points.
        const TFPointList& points = e->PolyPoints();
        WriteInt(74, points.Count());
        for (int32_t i = 0; i < points.Count(); ++i) WritePoint(11, points[i]);
    } else {
        WriteInt(72, e->KnotCount());
        WriteInt(73, e->ControlCount());
        // Guards the fit count, the tangents and the fit points together, so that group 74 is
        // never written without its points or the points without their count.
        const bool byFit = e->FitCount() > 0;
        if (byFit) {
            WriteInt(74, e->FitCount());
            WritePoint(12, e->BeginningTangent());
            WritePoint(13, e->EndingTangent());
        }
        // The order matters: the knots, the control points, the weights and then the fit points.
        // Each list repeats one group code, and a reader matches weights to control points by
        // their position.
        for (int32_t i = 0; i < e->KnotCount(); ++i) WriteFloat(40, e->GetKnot(i));
        for (int32_t i = 0; i < e->ControlCount(); ++i) WritePoint(10, e->GetControlPoint(i));
        for (int32_t i = 0; i < e->WeightCount(); ++i) WriteFloat(41, e->GetWeight(i));
        for (int32_t i = 0; byFit && i < e->FitCount(); ++i) WritePoint(11, e->GetFitPoint(i));
    }
    WriteXData(e);
}

void TkwCADtoDXF::WriteLeader(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFLeader*>(AEntity);
    WriteEntityHeader(e);
    WriteStr(3, MakeValidTableName(StyleName(e->DimStyle())));
    WriteInt(71, e->Arrowhead() ? 1 : 0);
    WriteInt(72, e->IsSpline() ? 1 : 0);
    // 3 means that the leader has no annotation, which agrees with the null handle written under
    // 340 from R2000.
    WriteInt(73, 3);
    WriteInt(74, 0);
    WriteFloat(40, 1);
    WriteFloat(41, 1);
    // A leader without control points still gets one vertex at the origin, so the count in group
    // 76 always matches the points that follow.
    if (e->ControlCount() > 0) {
        WriteInt(76, e->ControlCount());
        for (int32_t i = 0; i < e->ControlCount(); ++i) WritePoint(10, e->GetControlPoint(i));
    } else {
        WriteInt(76, 1);
        WritePoint(10, {0, 0, 0});
    }
    if (Version() >= acR2000) WriteStr(340, "0");
    WriteXData(e);
}

// ----- references

void TkwCADtoDXF::WriteInsert(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFInsert*>(AEntity);
    TkwDXFBlock* block = e->Block();
    // A reference without a block, or to a block with a redline name, is left out together with
    // its attributes. The test has to come before the header is written.
    if (!block || IsRedlineName(block->Name())) return;
    // The names are those of ceInsert and not of the entity's own kind, because WriteAcadTable
    // also passes its tables here.
    const TEntityName& name = kEntityNames[ceInsert];
    WriteEntityHeaderAs(e, name.Record, name.Subclass);
    // Decides both the 66 announcement and the closing SEQEND; the two must be written together or
    // not at all.
    const bool attribs = e->Count() > 0;
    if (attribs) WriteInt(66, 1);
    WriteBlockName(GetExportBlockName(block->Name()));
    const TInsertPlacement place = GetInsertPlacement(*e);
    WritePoint(10, place.Point);
    WriteFloat(41, place.Scale.X);
    WriteFloat(42, place.Scale.Y);
    WriteFloat(43, place.Scale.Z);
    if (place.Angle != 0) WriteFloat(50, place.Angle);
    // Only an arrayed reference has columns, rows and spacings. Without these groups a reader
    // places the block once.
    if (auto* grid = dynamic_cast<TkwCADMInsert*>(e)) {
        WriteInt(70, grid->NumCols());
        WriteInt(71, grid->NumRows());
        WriteFloat(44, grid->ColSpacing());
        WriteFloat(45, grid->RowSpacing());
    }
    // A placement by the 2-D matrix lies in the XY plane.
    if (!place.FromMatrix) WriteExtrusion(e->Extrusion());
    WriteXData(e);
    if (!attribs) return;
    // The attributes have to stand between the INSERT and its SEQEND, which is what ties them to
    // this reference. They go straight to WriteText, without the checks of ExportEntity.
    for (int32_t i = 0; i < e->Count(); ++i)
        if (TkwDXFEntity* attrib = e->GetEntity(i)) WriteText(attrib);
    WriteSeqEnd();
}

void TkwCADtoDXF::WriteDimension(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFDimension*>(AEntity);
    TkwDXFBlock* block = e->Block();
    // A dimension without its block is left out before anything is written, since the record has
    // to name the block that holds its drawn form.
    if (!block) return;
    const int32_t stored = e->Flags();
    // The low three bits hold the kind, 0 to 6. The value 7 names no kind and is written as 1, an
    // aligned dimension.
    int32_t kind = stored & 7;
    if (kind == 7) kind = 1;
    const TEntityName& name = kEntityNames[ceDimension];
    WriteEntityHeaderAs(e, name.Record, name.Subclass);
    if (!e->TextOverride().empty()) WriteStr(1, e->TextOverride());
    if (const TkwDXFEntity* style = e->Style()) WriteStr(3, MakeValidTableName(style->Name()));
    WriteStr(2, GetExportBlockName(block->Name()));
    WritePoint(10, e->DefPoint());
    WritePoint(11, e->MiddlePoint());
    const TFPoint extrusion = e->Extrusion();
    WriteExtrusion(extrusion);
    // The corrected kind is joined with the three flag bits that are kept; higher bits are
    // dropped. A stored 167 is 128 + 32 + 7: the 7 becomes 1 and the group gets 161.
    WriteInt(70, kind | (stored & (32 | 64 | 128)));
    if (e->TextRotation() != 0) WriteFloat(53, e->TextRotation());
    switch (kind) {
        case 0:
        case 1:
            WritePointToOCS(12, e->Point(), extrusion);
            // A rotated dimension is an aligned one with one more subclass after it, so both kinds
            // write this marker and kind 0 adds its own at the end.
            WriteSubclass("AlignedDimension");
            WritePoint(13, e->LinDefPoint1());
            WritePoint(14, e->LinDefPoint2());
            if (e->Dimangle != 0) WriteFloat(50, e->Dimangle);
            if (kind == 0) WriteSubclass("RotatedDimension");
            break;
        case 2:
        case 5:
            // The array is indexed by the kind, so its order must follow the numbers: 2 gives
            // "2LineAngularDimension" and 5 gives "3PointAngularDimension". Only the two-line form
            // has the extra point under group 16.
            WriteSubclass(std::string(kDimensionSubclasses[kind]) + "Dimension");
            WritePoint(13, e->LinDefPoint1());
            WritePoint(14, e->LinDefPoint2());
            WritePoint(15, e->RadDefPoint());
            if (kind == 2) WritePoint(16, e->ArcDefPoint());
            break;
        case 3:
        case 4:
            WriteSubclass(std::string(kDimensionSubclasses[kind]) + "Dimension");
            WritePoint(15, e->RadDefPoint());
            break;
        // Only kind 6 gets here: the mask leaves 0 to 7, 7 was replaced above and 0 to 5 have
        // their own cases.
        default:
            WriteSubclass("OrdinateDimension");
            WritePoint(13, e->LinDefPoint1());
            WritePoint(14, e->LinDefPoint2());
            break;
    }
    WriteXData(e);
}

// ----- texts

void TkwCADtoDXF::WriteTolerance(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFTolerance*>(AEntity);
    WriteEntityHeader(e);
    WriteStr(3, MakeValidTableName(StyleName(e->DimStyle())));
    WritePoint(10, e->Point());
    WriteStr(1, e->Text());
    // The second point is optional in the drawing, and without it the group is left out rather
    // than written as zero.
    if (e->HasPoint1()) WritePoint(11, e->Point1());
    WriteExtrusion(e->Extrusion());
    WriteXData(e);
}

void TkwCADtoDXF::WriteMText(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFMText*>(AEntity);
    WriteEntityHeader(e);
    WritePoint(10, e->Point());
    WriteFloat(40, e->Height());
    // Pieces of 250 characters, one shorter where a cut would split a "^" escape.
    const std::string text = MTextGroupText(GetAttribText(e));
    std::string_view rest = text;
    // A text of exactly 250 characters skips the loop and goes whole into group 1. With 300
    // characters and a caret in the 250th place, the first piece has 249 and the last 51.
    while (rest.size() > size_t(kMTextPiece)) {
        const size_t n = rest[kMTextPiece - 1] == '^' ? kMTextPiece - 1 : kMTextPiece;
        WriteStr(3, rest.substr(0, n));
        rest.remove_prefix(n);
    }
    // Group 1 ends the text and is written even when it is empty, so the pieces under group 3 must
    // all come before it.
    WriteStr(1, rest);
    WriteFloat(50, e->Angle());
    WriteFloat(41, e->RectWidth());
    if (const TkwDXFEntity* style = e->Style()) WriteStr(7, MakeValidTableName(style->Name()));
    WriteInt(71, e->Align());
    if (e->HasPoint1()) WritePoint(11, e->Point1());
    WriteExtrusion(e->Extrusion());
    WriteInt(73, e->LineSpacingStyle());
    WriteFloat(44, e->LineSpacingFactor());
    WriteXData(e);
}

void TkwCADtoDXF::WriteShape(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFShape*>(AEntity);
    WriteEntityHeader(e);
    WritePoint(10, e->Point());
    WriteFloat(40, e->Height());
    WriteStr(2, e->ShapeName());
    WriteFloat(50, e->Rotation());
    WriteFloat(41, e->Scale());
    WriteFloat(51, e->ObliqueAngle());
    WriteXData(e);
}

void TkwCADtoDXF::WriteText(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFText*>(AEntity);
    const TkwCADEntities kind = e->EntType();
    WriteEntityHeader(e);
    WritePoint(10, e->Point());
    WriteFloat(40, e->Height());
    const std::string text = GetAttribText(e);
    // Only TEXT gets the space after a caret; attributes and their definitions are written with
    // their text unchanged.
    WriteStr(1, kind == ceText ? TextGroupText(text) : text);
    WriteFloat(50, e->Rotation());
    WriteFloat(41, e->Scale());
    WriteFloat(51, e->ObliqueAngle());
    if (const TkwDXFEntity* style = e->Style()) WriteStr(7, MakeValidTableName(style->Name()));
    WriteInt(71, e->Generation());
    WriteInt(72, e->HAlign());
    if (e->HasPoint1()) WritePoint(11, e->Point1());
    WriteExtrusion(e->Extrusion());
    // The vertical alignment goes in a different group by kind. TEXT has it in 73, after a second
    // marker of the same subclass; attributes have it in 74, because their 73 means the field
    // length.
    if (kind == ceText) {
        WriteSubclass("Text");
        WriteInt(73, e->VAlign());
    } else {
        // Everything that reaches this branch has to be an attribute or an attribute definition,
        // as the cast is not checked.
        auto* attdef = static_cast<TkwDXFAttdef*>(e);
        if (kind == ceAttrib) {
            WriteSubclass("Attribute");
        } else {
            WriteSubclass("AttributeDefinition");
            WriteStr(3, attdef->Tag());
        }
        WriteStr(2, attdef->Tag());
        WriteInt(70, attdef->Flags());
        WriteInt(74, e->VAlign());
        // The lock flag is written only from R2007 on; older files get no group 280 for it.
        if (Version() >= acR2007) WriteInt(280, attdef->LockPosition() ? 1 : 0);
    }
    WriteXData(e);
}

// ----- pictures and frames

void TkwCADtoDXF::WriteImage(TkwDXFEntity* AEntity) {
    // A wipeout has no picture to store, so it takes none of the export modes below and goes
    // straight to its record.
    if (AEntity->EntType() == ceWipeOut) {
        WriteImageRecord(AEntity);
        return;
    }
    // The two callbacks let the shared picture export choose the form and hand back the entity to
    // write. Each answers with a count, which is 1 here because each call writes one record.
    const TWriteProc asImage = [this](TkwDXFEntity* AImage, const TkwDirectExportData&) {
        return WriteImageRecord(AImage);
    };
    const TWriteProc asFrame = [this](TkwDXFEntity* AFrame, const TkwDirectExportData&) {
        WriteOle2Frame(AFrame);
        return 1;
    };
    auto* image = static_cast<TkwDXFImageEnt*>(AEntity);
    switch (GetImageExportMode(image)) {
        case iemImageDef:
            WriteImageRecord(image);
            break;
        case iemOle:
            ExportImageAsOle(image, {}, false, asFrame);
            break;
        case iemFile:
            // This is the only branch that takes a new handle for the picture, so the other modes
            // use up none.
            ExportImageToFile(image, {}, asImage, NewHandle());
            break;
    }
}

int32_t TkwCADtoDXF::WriteImageRecord(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwCADWipeout*>(AEntity);
    // Null for a wipeout. The cast separates what only pictures have, the saved file and the
    // computed vectors, from what both kinds share.
    auto* image = dynamic_cast<TkwDXFImageEnt*>(e);
    // An image saved as a file is drawn in its own colours.
    const TkwColorCAD color = e->ColorCAD();
    const bool exported = image && image->ImageDefExport();
    // The colour is changed for the length of the header, the only part that writes it, and put
    // back straight after. The entity belongs to the drawing and must not keep the file's colour.
    if (exported) e->SetColorCAD({acIndexColor, 7, {}});
    WriteEntityHeader(e);
    if (exported) e->SetColorCAD(color);
    WritePoint(10, e->Point());
    TFPoint u = e->UVector(), size = e->Size(), v = e->VVector();
    // For a picture the vectors and the size are worked out again for the file; a wipeout keeps
    // its own.
    if (image) GetImageVectors(image, u, size, v);
    WritePoint(11, u);
    WritePoint(12, v);
    WritePoint2D(13, size);
    WriteHandleValue(340, GetImageDefHandle(image));
    WriteInt(70, e->Flags());
    WriteInt(280, e->UseClipping() ? 1 : 0);
    // Brightness and contrast at 50 and fade at 0 are the neutral values, so the picture is shown
    // unaltered.
    WriteInt(281, 50);
    WriteInt(282, 50);
    WriteInt(283, 0);
    WriteStr(360, "0");
    if (e->ClippingBoundaryType() != 0) {
        WriteInt(71, e->ClippingBoundaryType());
        WriteInt(91, GetWipeoutClipCount(*e));
        for (int32_t i = 0; i < e->ClipPointsCount(); ++i) {
            const TF2DPoint p = e->GetClipPoint(i);
            WritePoint2D(14, {p.X, p.Y, 0});
        }
        // A boundary that does not return to its start is closed by repeating the first point: an
        // open triangle gives four points under group 14. The count in group 91 has to include
        // that repeated point.
        if (IsClipBoundaryOpen(*e)) {
            const TF2DPoint p = e->GetClipPoint(0);
            WritePoint2D(14, {p.X, p.Y, 0});
        }
    }
    WriteXData(e);
    return 1;
}

void TkwCADtoDXF::WriteOle2Frame(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFOle2Frame*>(AEntity);
    WriteEntityHeader(e);
    WriteInt(70, 2);
    const TFPoint p = e->Point(), p1 = e->Point1();
    WritePoint(10, {p.X, p.Y, 0});
    WritePoint(11, {p1.X, p1.Y, 0});
    WriteInt(71, e->OLEObjectType());
    WriteInt(72, 1);
    const std::string& data = e->BinaryData();
    // The length covers the 128-byte header as well as the object's data: 1000 bytes of data give
    // 1128. The two calls of writeBytes below must therefore write both parts, header first.
    WriteInt(90, int32_t(data.size()) + 128);
    std::array<uint8_t, 128> header;
    FillOleHeader(*e, header);
    // Lines of 32 bytes: the header's four, then the data's, the last holding what is left.
    const auto writeBytes = [this](const uint8_t* ABytes, size_t ASize) {
        constexpr char kHex[] = "0123456789ABCDEF";
        char line[64];
        for (size_t at = 0; at < ASize; at += 32) {
            // Each line takes up to 32 bytes as 64 digits. 1000 bytes give 31 full lines and a
            // last one of 8 bytes, or 16 digits. The buffer has no terminator, so the length is
            // passed with it; no bytes give no line.
            const size_t n = std::min<size_t>(32, ASize - at);
            for (size_t i = 0; i < n; ++i) {
                line[2 * i] = kHex[ABytes[at + i] >> 4];
                line[2 * i + 1] = kHex[ABytes[at + i] & 15];
            }
            WriteStr(310, std::string_view(line, 2 * n));
        }
    };
    writeBytes(header.data(), header.size());
    writeBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    // This text tells a reader that the binary data has ended, so it has to follow the last line
    // under 310.
    WriteStr(1, "OLE");
    WriteXData(e);
}

void TkwCADtoDXF::WriteViewport(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwDXFViewport*>(AEntity);
    // Once the overall viewport, number 1, has been seen the flag stays set, and later viewports
    // of the sheet do not clear it. WriteLayoutEntities reads it after its loop.
    if (!FHasViewPortWindow) FHasViewPortWindow = e->ThisID() == 1;
    WriteEntityHeader(e);
    WritePoint(10, e->PSpaceCenter());
    WriteFloat(40, e->PSpaceWidth());
    WriteFloat(41, e->PSpaceHeight());
    WriteInt(68, e->StatusField());
    WriteInt(69, e->ThisID());
    // The groups below exist from R2000. An older file gets the same view as extended data, and
    // with false the viewport's own data is not written after it a second time.
    if (Version() < acR2000) {
        WriteMViewData(*e);
        WriteXData(e, false);
        return;
    }
    WritePoint2D(12, e->MSpaceCenter());
    WritePoint(16, e->ViewDirection());
    WritePoint(17, e->ViewTarget());
    // The lens length, fixed at 50. WriteMViewData gives the same value in its list.
    WriteFloat(42, 50);
    WriteFloat(43, e->FrontClipPlane());
    WriteFloat(44, e->BackClipPlane());
    WriteFloat(45, e->MSpaceHeight());
    WriteFloat(51, e->ViewTwistAngle());
    WriteInt(90, e->Flags());
    // The group code for a frozen layer depends on the version, while the value is the layer's
    // handle in both.
    const int32_t frozenCode = Version() >= acR2004 ? 331 : 341;
    for (int32_t i = 0; i < e->FrozenLayers().Count(); ++i)
        WriteHandleValue(frozenCode, uint64_t(e->FrozenLayers()[i]));
    WriteHandleValue(340, e->ClippingBoundaryHandle());
    // Only what the drawing keeps under the viewport's handle: its own data is the
    // viewport's settings, already written above.
    WriteXData(e, false);
}

// The view of a viewport before R2000, kept as the ACAD application's extended data in the
// order readers expect it: the view, the display modes, snap and grid, then frozen layers.
void TkwCADtoDXF::WriteMViewData(const TkwDXFViewport& AViewport) {
    WriteStr(1001, "ACAD");
    WriteStr(1000, "MVIEW");
    WriteStr(1002, "{");
    WriteInt(1070, 16);
    WritePoint(1010, AViewport.ViewTarget());
    WritePoint(1010, AViewport.ViewDirection());
    // These values carry no names and are told apart only by their place in the list: twist,
    // height, centre X and Y, lens length, front and back clip. Adding or moving one would shift
    // the meaning of all that follow.
    for (double value : {double(AViewport.ViewTwistAngle()), AViewport.MSpaceHeight(),
                         AViewport.MSpaceCenter().X, AViewport.MSpaceCenter().Y, 50.0,
                         double(AViewport.FrontClipPlane()), double(AViewport.BackClipPlane())})
        WriteFloat(1040, value);
    // View mode, circle zoom, fast zoom, UCS icon, snap, grid, snap style, isometric plane.
    for (int32_t value : {0, 1000, 1, 3, 0, 0, 0, 0}) WriteInt(1070, value);
    // Snap angle, snap base, snap and grid spacing.
    for (double value : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) WriteFloat(1040, value);
    WriteInt(1070, 0);
    WriteStr(1002, "{");
    // The drawing keeps frozen layers as handles, but this form needs names, so each handle is
    // looked up in the layer section. A handle that matches no layer is passed over.
    const TkwDXFGroup* layers = GetConverter()->GetSection(csLayers);
    for (int32_t i = 0; layers && i < AViewport.FrozenLayers().Count(); ++i)
        for (int32_t j = 0; j < layers->Count(); ++j)
            if (const TkwDXFEntity* layer = layers->GetEntity(j);
                layer && layer->Handle() == uint64_t(AViewport.FrozenLayers()[i]))
                WriteStr(1003, MakeValidTableName(layer->Name()));
    // The first brace closes the list of frozen layers, the second the whole view; both were
    // opened above, and extended data has to be balanced.
    WriteStr(1002, "}");
    WriteStr(1002, "}");
}

// ----- stand-ins

void TkwCADtoDXF::WriteGroupAsPolylines(TkwDXFEntity* AEntity) {
    // A solid whose geometry gives no lines has nothing to stand for it: it is left out
    // rather than failing the whole file.
    if (!PrepareGroupPolylines(AEntity)) return;
    ExportGroupAsPolylines(AEntity, {});
    WriteXData(AEntity);
}

void TkwCADtoDXF::WriteProxy(TkwDXFEntity* AEntity) {
    // A proxy gets no record of its own. Its parts are written one by one as ordinary entities,
    // and a proxy among them is opened up in the same way.
    for (int32_t i = 0; i < AEntity->Count(); ++i) ExportEntity(AEntity->GetEntity(i), {});
}

void TkwCADtoDXF::WriteAcadTable(TkwDXFEntity* AEntity) {
    auto* table = static_cast<TkwDXFAcadTable*>(AEntity);
    const TkwDXFAcadTableStyle* style = table->Style();
    // Without a style, or before subclass markers part the table's groups from the
    // reference's, the reference to the table's block stands for it.
    if (!style || Version() < acR14) return WriteInsert(AEntity);
    TkwDXFBlock* block = table->Block();
    if (!block || IsRedlineName(block->Name())) return;
    // The record starts with the groups of a block reference, and its table groups follow the
    // "Table" marker. The marker matters because codes such as 90 to 92 mean other things in other
    // subclasses.
    WriteEntityHeaderAs(table, "ACAD_TABLE", "BlockReference");
    if (table->Count() > 0) WriteInt(66, 1);
    const std::string name = GetExportBlockName(block->Name());
    WriteBlockName(name);
    WritePoint(10, table->Point());
    const TFPoint scale = table->Scale();
    // The three factors are written together as soon as one of them is not 1; readers take missing
    // factors as 1.
    if (scale.X != 1 || scale.Y != 1 || scale.Z != 1) {
        WriteFloat(41, scale.X);
        WriteFloat(42, scale.Y);
        WriteFloat(43, scale.Z);
    }
    if (table->Angle() != 0) WriteFloat(50, table->Angle());
    WriteSubclass("Table");
    WriteHandleValue(342, ObjectHandle(style));
    // The record is looked up under the exported name, the same one that was just written in group
    // 2. A handle of 0 means there is none, and the group is left out.
    if (const uint64_t record = BlockRecordHandle(block, name)) WriteHandleValue(343, record);
    WriteInt(90, table->TableFlags());
    WriteInt(91, table->NumRows());
    WriteInt(92, table->NumCols());
    for (int32_t r = 0; r < table->NumRows(); ++r) WriteFloat(141, table->GetRowHeight(r));
    for (int32_t c = 0; c < table->NumCols(); ++c) WriteFloat(142, table->GetColWidth(c));
    // Cells carry no row or column number, so a reader places them by order: all the columns of
    // row 0, then row 1 and so on. GetCell takes the column first.
    for (int32_t r = 0; r < table->NumRows(); ++r)
        for (int32_t c = 0; c < table->NumCols(); ++c)
            if (const TkwAcadTableCell* cell = table->GetCell(c, r)) WriteAcadTableCell(*cell);
    WriteXData(table);
}

void TkwCADtoDXF::WriteAcadTableCell(const TkwAcadTableCell& ACell) {
    // 1 is a text cell and 2 a block cell; the same test below decides whether a text or a block
    // handle follows.
    WriteInt(171, ACell.IsTextType() ? 1 : 2);
    WriteInt(172, ACell.Flags());
    WriteInt(173, ACell.MergedValue());
    WriteInt(174, ACell.AutoFit() ? 1 : 0);
    WriteInt(175, ACell.MergedWidth());
    WriteInt(176, ACell.MergedHeight());
    // Bits that say which properties the cell sets for itself. The groups for alignment, colours,
    // text height and borders below follow these bits, so that what is not overridden is left to
    // the table's style.
    const int32_t overrides = ACell.OverrideFlag();
    WriteInt(177, overrides);
    WriteInt(178, ACell.VirtualEgdeFlag() ? 1 : 0);
    WriteFloat(145, ACell.Rotation());
    if (ACell.IsTextType()) {
        WriteStr(1, MTextGroupText(ACell.Text()));
    } else {
        // A block cell shows its block through the record's handle: without it a reader has
        // an empty cell. A handle naming no record of the drawing would dangle.
        const uint64_t record = ACell.BlockRecordHandle();
        if (record != 0 && GetConverter()->FindBlockRecordByHandle(record))
            WriteHandleValue(340, record);
        if (ACell.BlockScale() != 0) WriteFloat(144, ACell.BlockScale());
    }
    const TkwAcadTableCellStyle& own = ACell.CellProps();
    if (const TkwDXFEntity* text = own.TextStyle()) WriteStr(7, MakeValidTableName(text->Name()));
    if (overrides & kCellOverrideTextHeight) WriteFloat(140, ACell.TextHeight());
    // Either source is enough: the cell's override bit or a property marked as overridden in the
    // cell's own style. Text colour uses the same pair of tests with bit 8.
    if ((overrides & 1) || own.IsPropOverridden(tcpCellAlignment))
        WriteInt(170, ACell.CellAlignment());
    if ((overrides & 8) || own.IsPropOverridden(tcpTextColor))
        WriteInt(64, ColorCADToIndexDefault(ACell.TextColor()));
    if (ACell.BkColorOn()) WriteInt(63, ColorCADToIndexDefault(ACell.FillColor()));
    for (const int32_t border :
         {kCellBorderTop, kCellBorderRight, kCellBorderBottom, kCellBorderLeft}) {
        // Each border has a separate bit for each property: 0 is the colour, 1 the line weight and
        // 2 the visibility. A border may thus override one of them and leave the others to the
        // style.
        const auto owns = [&](int32_t AKind) {
            return (overrides & CellBorderOverrideBit(border, AKind)) != 0;
        };
        // The border's constant is the offset from the base code, so one loop serves all four
        // sides. Changing the constants would move the groups to other codes.
        if (owns(1))
            WriteInt(274 + border, LineWeightToCode(false, ACell.GetBorderLineWeight(border)));
        if (owns(2)) WriteInt(284 + border, ACell.GetBorderVisible(border) ? 1 : 0);
        if (owns(0)) WriteInt(64 + border, ColorCADToIndexDefault(ACell.GetBorderColor(border)));
    }
}

// ----- fills

void TkwCADtoDXF::WriteHatchPath(const Tkw2DBoundaryList& APath, bool AMPolygon) {
    WriteInt(92, APath.BoundaryType());
    // Bit 2 of the path type separates the two layouts: one polyline with vertices and bulges, or
    // a list of separate edges. A type of 3 takes the polyline branch and a type of 1 the edge
    // branch.
    const bool polylinePath = (APath.BoundaryType() & 2) != 0;
    if (polylinePath) {
        const auto* poly =
            APath.Count() > 0 ? dynamic_cast<const Tkw2DPolyline*>(APath.Items(0)) : nullptr;
        const bool bulges = poly && poly->HasBulge();
        // MPOLYGON has the closed flag before the bulge flag, and its paths are always closed.
        // HATCH has them the other way round and takes the flag from the polyline.
        if (AMPolygon) {
            WriteInt(73, 1);
            WriteInt(72, bulges ? 1 : 0);
        } else {
            WriteInt(72, bulges ? 1 : 0);
            WriteInt(73, poly && poly->Closed() ? 1 : 0);
        }
        // A path without a polyline is written with a count of 0, so that it still makes up one of
        // the paths announced in group 91.
        const int32_t count = poly ? poly->VertexCount() : 0;
        WriteInt(93, count);
        for (int32_t i = 0; i < count; ++i) {
            const TF2DPoint p = poly->GetVertex(i);
            WritePoint2D(10, {p.X, p.Y, 0});
            if (bulges) WriteFloat(42, poly->GetBulge(i));
        }
        // No source objects are named for the path. An MPOLYGON path has no such group.
        if (!AMPolygon) WriteInt(97, 0);
        return;
    }
    // Each edge then starts with group 72, which says what it is: 1 a line, 2 an arc, 3 an
    // ellipse, 4 a spline. The groups after it depend on that number.
    WriteInt(93, APath.Count());
    for (int32_t i = 0; i < APath.Count(); ++i) {
        const Tkw2DCurve* edge = APath.Items(i);
        const auto point = [this](int32_t ACode, const TF2DPoint& P) {
            WritePoint2D(ACode, {P.X, P.Y, 0});
        };
        if (const auto* spline = dynamic_cast<const Tkw2DSpline*>(edge)) {
            WriteInt(72, 4);
            WriteInt(94, spline->Degree());
            // The spline is written as neither rational nor periodic, so its control points follow
            // without weights.
            WriteInt(73, 0);
            WriteInt(74, 0);
            WriteInt(95, spline->KnotCount());
            WriteInt(96, spline->ControlCount());
            for (int32_t k = 0; k < spline->KnotCount(); ++k) WriteFloat(40, spline->GetKnot(k));
            for (int32_t k = 0; k < spline->ControlCount(); ++k) point(10, spline->GetControl(k));
        } else if (const auto* ellipse = dynamic_cast<const Tkw2DEllipse*>(edge)) {
            WriteInt(72, 3);
            point(10, ellipse->CenterPoint());
            point(11, ellipse->MajorPoint());
            WriteFloat(40, ellipse->Radius());
            WriteFloat(50, ellipse->StartParam());
            WriteFloat(51, ellipse->EndParam());
            WriteInt(73, ellipse->CounterClockWise() ? 1 : 0);
        } else if (const auto* arc = dynamic_cast<const Tkw2DArc*>(edge)) {
            WriteInt(72, 2);
            point(10, arc->CenterPoint());
            WriteFloat(40, arc->Radius());
            WriteFloat(50, arc->StartParam());
            WriteFloat(51, arc->EndParam());
            WriteInt(73, arc->CounterClockWise() ? 1 : 0);
        } else if (const auto* line = dynamic_cast<const Tkw2DLine*>(edge)) {
            WriteInt(72, 1);
            point(10, line->StartPoint());
            point(11, line->EndPoint());
        } else {
            // A polyline edge in an edge path: its segments as lines.
            const TF2DPoint a = edge ? edge->StartPoint() : TF2DPoint{};
            const TF2DPoint b = edge ? edge->EndPoint() : TF2DPoint{};
            WriteInt(72, 1);
            point(10, a);
            point(11, b);
        }
    }
    WriteInt(97, 0);
}

void TkwCADtoDXF::WriteHatch(TkwDXFEntity* AEntity) {
    if (auto* fill = dynamic_cast<TkwCADFill*>(AEntity)) {
        // A style fill goes as the picture it makes.
        TkwOwned<TkwDXFImageEnt> made = fill->ConvertToImageEnt(GetConverter());
        // A fill that yields no picture writes nothing.
        if (!made) return;
        TkwDXFEntity* image = GetConverter()->Adopt(std::move(made));
        // The picture is part of the drawing only while it is being written. It has to be dropped
        // on failure as well, or the drawing would keep an entity it never had.
        try {
            WriteImage(image);
        } catch (...) {
            DropTemporary(image);
            throw;
        }
        DropTemporary(image);
        return;
    }
    // From here on the entity is some kind of polygon fill. The narrower casts are null where they
    // do not apply, and the groups below are chosen by those results.
    auto* polygons = static_cast<TkwCADPolyPolygon*>(AEntity);
    auto* curve = dynamic_cast<TkwCADCurvePolygon*>(AEntity);
    auto* hatch = dynamic_cast<TkwCADHatch*>(AEntity);
    auto* mpolygon = dynamic_cast<TkwCADMPolygon*>(AEntity);
    auto* gradient = dynamic_cast<TkwCADGradientPolygon*>(AEntity);
    const bool isGradient = gradient && gradient->GradientType() != gtNone;
    // Before R2004 a gradient is written in its first colour.
    const TkwColorCAD color = AEntity->ColorCAD();
    if (isGradient && Version() <= acR2000) AEntity->SetColorCAD(gradient->GetGradientColorCAD(0));
    // The colour may have been changed just above, so it is restored both when the header is
    // written and when writing it fails.
    try {
        WriteEntityHeader(AEntity);
    } catch (...) {
        AEntity->SetColorCAD(color);
        throw;
    }
    AEntity->SetColorCAD(color);
    if (curve) {
        // Group 10 gives the elevation of the fill and 210 its plane. Unlike WriteExtrusion, this
        // writes 210 even for the default direction.
        WritePoint(10, curve->Elevation());
        WritePoint(210, curve->Extrusion());
    } else {
        WritePoint(10, {0, 0, 0});
        WritePoint(210, {0, 0, 1});
    }
    const bool solid = polygons->SolidFill();
    WriteStr(2, curve ? curve->HatchName() : std::string("SOLID"));
    // The solid flag has a different code in each record: 71 in MPOLYGON and 70 in HATCH, where 71
    // tells whether the fill follows its boundary objects and is 0.
    if (mpolygon) {
        WriteInt(71, solid ? 1 : 0);
    } else {
        WriteInt(70, solid ? 1 : 0);
        WriteInt(71, 0);
    }
    bool derived = false;
    if (curve) {
        WriteInt(91, curve->BoundaryDataCount());
        for (int32_t i = 0; i < curve->BoundaryDataCount(); ++i) {
            const Tkw2DBoundaryList* path = curve->GetBoundaryData(i);
            if (!path) continue;
            // Set once any path has bit 4, a derived boundary. Group 47 is then written after the
            // pattern.
            derived = derived || (path->BoundaryType() & 4) != 0;
            WriteHatchPath(*path, mpolygon != nullptr);
        }
        if (!mpolygon) WriteInt(75, 0);
        const std::vector<TkwHatchPatternData>* lines =
            hatch ? &hatch->HatchPatternData().Patterns() : nullptr;
        // A solid fill, or one without pattern lines, ends after the pattern type. Angle, scale
        // and line definitions would have nothing to describe.
        if (solid || !lines || lines->empty()) {
            WriteInt(76, 1);
        } else {
            // The name "USER" marks a pattern defined by the user, type 0; other names are written
            // as predefined, type 1.
            WriteInt(76, IsEqualText(hatch->HatchName(), "USER") ? 0 : 1);
            WriteFloat(52, hatch->PatternAngle());
            WriteFloat(41, hatch->PatternScale());
            WriteInt(77, 0);
            WriteInt(78, int32_t(lines->size()));
            for (const TkwHatchPatternData& line : *lines) {
                WriteFloat(53, line.LineAngle);
                WriteFloat(43, line.BaseP.X);
                WriteFloat(44, line.BaseP.Y);
                WriteFloat(45, line.Offset.X);
                WriteFloat(46, line.Offset.Y);
                // The number of dashes comes before the dashes themselves. A continuous line has
                // none and writes 0.
                WriteInt(79, int32_t(line.Lines.size()));
                for (double dash : line.Lines) WriteFloat(49, dash);
            }
        }
    } else {
        const TkwBoundaryPolylines& boundaries = polygons->Boundaries();
        WriteInt(91, int32_t(boundaries.size()));
        for (const auto& boundary : boundaries) {
            const int32_t n = boundary ? boundary->Count() : 0;
            WriteInt(92, 1);
            WriteInt(93, n);
            for (int32_t i = 0; i < n; ++i) {
                // The remainder joins the last point to the first: with four points, edge 3 runs
                // from point 3 to (3 + 1) % 4 = 0. For an empty or missing boundary n is 0 and the
                // loop never divides by it.
                const TF2DPoint a = (*boundary)[i], b = (*boundary)[(i + 1) % n];
                WriteInt(72, 1);
                WritePoint2D(10, {a.X, a.Y, 0});
                WritePoint2D(11, {b.X, b.Y, 0});
            }
            WriteInt(97, 0);
        }
        WriteInt(75, 0);
        WriteInt(76, 1);
    }
    if (mpolygon) {
        // The fill colour's group code depends on the version; the value is a colour index in
        // both.
        WriteInt(Version() >= acR2004 ? 63 : 94, ColorCADToIndexDefault(mpolygon->FillColor()));
        const TFPoint offset = mpolygon->Offset();
        WritePoint2D(11, offset);
        WriteInt(99, 0);
    } else {
        if (derived) WriteFloat(47, 0.000001);
        WriteInt(98, 0);
    }
    // Gradient groups are known from R2004. An MPOLYGON always has them there, with 450 at 0,
    // while a hatch gets them only when it really has a gradient.
    if (Version() >= acR2004 && (mpolygon || isGradient)) {
        WriteInt(450, mpolygon ? 0 : 1);
        WriteInt(451, 0);
        WriteFloat(460, gradient ? DegreesToRadians(gradient->GradientAngle()) : 0);
        WriteFloat(461, gradient && gradient->GradientUseCenter() ? 0 : 1);
        WriteInt(452, 1);
        WriteFloat(462, 1);
        WriteInt(453, 2);
        // The two ends of the gradient, at positions 0 and 1. The mask drops the top byte of the
        // colour, so 0xFF102030 is written as 0x102030, or 1056816.
        for (uint8_t i = 0; i < 2; ++i) {
            WriteFloat(463, i);
            WriteInt(421, gradient ? int32_t(gradient->GetGradientColor(i) & 0xFFFFFF) : 0);
        }
        WriteStr(470, gradient ? gradient->GradientName() : std::string());
    }
    WriteXData(AEntity);
}

void TkwCADtoDXF::WriteFlatHatch(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwFlatHatch*>(AEntity);
    const TkwIntegerList& counts = e->Counts();
    // Runs on over the contours and the hatches, because all points stand in one list while the
    // counts start again for each hatch.
    int32_t next = 0;  // the next point
    for (int32_t at = 0; at < counts.Count();) {
        // The counts repeat a pattern: the number of contours, then the points of each. 2, 4, 3,
        // 1, 5 describes a hatch with contours of 4 and 3 points and a second with one of 5, using
        // points 0 to 6 and 7 to 11. Each becomes a HATCH record of its own.
        const int32_t n = counts[at++];
        if (n <= 0) break;
        WriteEntityHeader(e);
        WritePoint(10, {0, 0, 0});
        WritePoint(210, {0, 0, 1});
        WriteStr(2, "SOLID");
        WriteInt(70, 1);
        WriteInt(71, 0);
        WriteInt(91, n);
        for (int32_t k = 0; k < n && at < counts.Count(); ++k) {
            const int32_t points = counts[at++];
            WriteInt(92, 1);
            WriteInt(93, points);
            for (int32_t i = 0; i < points; ++i) {
                const TFPoint a = e->GetPointAt(next + i);
                // Wraps within the contour and not within the whole list: for the contour at
                // points 4 to 6, the edge from 6 leads back to 4.
                const TFPoint b = e->GetPointAt(next + (i + 1) % points);
                WriteInt(72, 1);
                WritePoint2D(10, a);
                WritePoint2D(11, b);
            }
            // Moved on only after the contour's edges are written, since they count from its first
            // point.
            next += points;
            WriteInt(97, 0);
        }
        WriteInt(75, 0);
        WriteInt(76, 1);
        WriteInt(98, 0);
    }
}

void TkwCADtoDXF::WriteMLine(TkwDXFEntity* AEntity) {
    auto* e = static_cast<TkwCADMLine*>(AEntity);
    // Started directly and not through WriteEntityHeader, so the record has the type, handle,
    // space and layer but none of the common properties such as colour and line type.
    WriteEntityStart(e, "MLINE", {});
    WriteSubclass("Mline");
    if (const TkwMLineStyle* style = e->Style()) {
        WriteStr(2, UpperCaseAscii(style->Name()));
        WriteHandleValue(340, style->Handle());
    } else {
        // Without a style the record names "STANDARD" with a null handle, so both groups are
        // present in either case.
        WriteStr(2, "STANDARD");
        WriteStr(340, "0");
    }
    WriteFloat(40, e->ScaleFactor());
    WriteInt(70, e->Justify());
    WritePoint(10, e->StartPoint());
    WritePoint(210, e->Extrusion());
    WriteInt(71, e->Flags());
    // The number of parallel lines is taken from the first vertex and stated once for the entity;
    // with no vertices it is 0.
    const TkwMVertex* first = e->ItemsCount() > 0 ? e->GetItem(0) : nullptr;
    WriteInt(73, first ? first->ParamsCount() : 0);
    WriteInt(72, e->ItemsCount());
    for (int32_t i = 0; i < e->ItemsCount(); ++i) {
        const TkwMVertex* v = e->GetItem(i);
        if (!v) continue;
        WritePoint(11, v->Point());
        WritePoint(12, v->Direction());
        WritePoint(13, v->Miter());
        // Each parallel line gives its number of parameters and then their values. The 0 under 75
        // says that no fill parameters follow, and it has to close each list before the next one
        // starts.
        for (int32_t list = 0; list < v->ParamsCount(); ++list) {
            WriteInt(74, v->GetPCount(list));
            for (int32_t k = 0; k < v->GetPCount(list); ++k) WriteFloat(41, v->GetParam(list, k));
            WriteInt(75, 0);
        }
    }
    WriteXData(e);
}

}  // namespace ravlin
