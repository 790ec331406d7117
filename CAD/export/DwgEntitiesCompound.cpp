// The DWG writer's entities that own others or keep texts: texts and attributes, inserts with
// their attributes, polylines with their vertices, light polylines, splines, MTEXT and shapes.
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Matrices.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/export/DwgEntityWriter.h"
#include "CAD/export/DwgExport.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/MText.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Shape.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

constexpr uint16_t kSeqEndCode = DwgCode(DwgType::SeqEnd);

// An oblique angle as the format keeps it: within (-85, 85] degrees as drawn, in radians.
double ObliqueRadians(double ADegrees) {
    double a = std::fabs(ADegrees);
    // A slant repeats every half turn, so 100 degrees is kept as -80. The work is done on the
    // absolute value and the sign is put back at the end: -100 goes through 100 and -80 to 80.
    if (a > 85 && a <= 180)
        a -= 180;
    else if (a > 180 && a < 275)
        a += 180;
    if (ADegrees < 0) a = -a;
    return DegreesToRadians(a);
}

// The tolerance is absolute, so for very large coordinates it comes down to exact equality.
bool Near(double A, double B) {
    return std::fabs(A - B) <= 1e-9;
}

}  // namespace

// ----- owned objects

std::vector<TkwDXFEntity*> TkwDWGEntityWriter::WrittenChildren() const {
    std::vector<TkwDXFEntity*> children;
    // A polyline may list the lines and arcs it was drawn with instead of its vertices.
    if (const auto* poly = dynamic_cast<const TkwDXFPolyline*>(Entity)) {
        // Vertices skip the IsEntityWritten test that other children go through, so the count a
        // polyline stores equals VertexCount().
        for (int32_t i = 0; i < poly->VertexCount(); ++i) children.push_back(poly->GetVertex(i));
        return children;
    }
    for (int32_t i = 0; i < Entity->Count(); ++i)
        if (TkwDXFEntity* child = Entity->GetEntity(i); TkwCADtoDWG::IsEntityWritten(child))
            children.push_back(child);
    return children;
}

// Runs while the owner is still being written, so the SEQEND and the children reach the objects
// section ahead of their owner. The references are added in a fixed order, children first and
// SEQEND last; a family with a reference that comes earlier, such as the block of an insert, must
// add it before the call.
void TkwDWGEntityWriter::WriteOwned(const std::vector<TkwDXFEntity*>& AChildren) {
    const uint64_t owner = Entity->Handle();
    // The SEQEND first: the owner refers to it and the readers look for it by that handle.
    uint64_t& seqEnd = Out.FCreatedSeqEnd[Entity];
    if (seqEnd == 0) seqEnd = Out.NewHandle();
    const TkwDirectExportData end = MakeDirectExportData(0, Code, Entity, 0, 0, 0, owner);
    auto bits = Out.NewBits();
    // Without an entity the SEQEND gets the ByLayer colour, line type and weight. Its layer is
    // that of Entity, which is passed as the owner in the export data.
    Out.WriteCommonData(kSeqEndCode, *bits, 0, nullptr, nullptr, seqEnd);
    TkwDWGHandleArray handles;
    Out.AddEntityHandles(handles, nullptr, end);
    Out.FinishObject(*bits, handles, kSeqEndCode, seqEnd);
    std::vector<uint64_t> written;
    // All handles are collected before the first child is exported, because each record names its
    // neighbours. For children 51, 52 and 53 the middle one gets next 53 and previous 51; the
    // first has previous 0 and the last next 0.
    for (TkwDXFEntity* child : AChildren) written.push_back(Out.EntryHandle(child));
    for (size_t i = 0; i < AChildren.size(); ++i)
        Out.ExportEntity(
            AChildren[i],
            MakeDirectExportData(0, Code, Entity, 0, i + 1 < written.size() ? written[i + 1] : 0,
                                 i > 0 ? written[i - 1] : 0, owner));
    if (R2004()) {
        for (const uint64_t h : written) Handles.push_back({h, 3});
    } else {
        // R2000 takes the first and the last child only, and both references stay in place as
        // nulls when there are none. R2004 lists every child, so the number of references has to
        // match the OwnedCount among the owner's fields.
        Handles.push_back({written.empty() ? 0 : written.front(), 4});
        Handles.push_back({written.empty() ? 0 : written.back(), 4});
    }
    Handles.push_back({seqEnd, 3});
}

// ----- texts

namespace {

// A text's values as the file holds them, its fields stored where they differ from their defaults.
void TextFields(const TkwDXFText& AText, const std::string& AValue, TdwgTextData& d) {
    TFPoint point = AText.Point();
    const bool second = AText.HasPoint1();
    TFPoint align = second ? AText.Point1() : point;
    if (second && (AText.HAlign() != 0 || AText.VAlign() != 0) && Near(align.X, point.X) &&
        Near(align.Y, point.Y)) {
        // With an alignment set and both points at the same X and Y, the start of the text is
        // asked of the text itself and replaces both. Z is not compared, and the elevation below
        // comes from the replaced point.
        point = AText.StartPoint();
        align = point;
    }
    d.Elevation = point.Z;
    d.Point = point;
    d.Alignment = align;
    d.Extrusion = AText.Extrusion();
    d.Oblique = ObliqueRadians(AText.ObliqueAngle());
    d.Rotation = DegreesToRadians(AText.Rotation());
    d.Height = AText.Height();
    d.Width = AText.Scale();
    d.Text = AValue;
    d.Generation = AText.Generation();
    d.HAlign = AText.HAlign();
    d.VAlign = AText.VAlign();
    // The bits follow the converted values: an oblique angle of 180 degrees has become 0 by now
    // and is not stored. A width of 1 is stored, since only 0 leaves it out, and an alignment
    // point is stored whenever the text has one, even if both alignments are 0.
    d.Stored = 0;
    if (point.Z != 0) d.Stored |= dtfElevation;
    if (second) d.Stored |= dtfAlignment;
    if (d.Oblique != 0) d.Stored |= dtfOblique;
    if (d.Rotation != 0) d.Stored |= dtfRotation;
    if (d.Width != 0) d.Stored |= dtfWidth;
    if (d.Generation != 0) d.Stored |= dtfGeneration;
    if (d.HAlign != 0) d.Stored |= dtfHAlign;
    if (d.VAlign != 0) d.Stored |= dtfVAlign;
}

}  // namespace

bool TkwDWGEntityWriter::WriteTextData() {
    const auto* text = dynamic_cast<const TkwDXFText*>(Entity);
    // On false the caller writes a point instead, so this answer must come before anything goes
    // into Bits or Handles. The same holds for the other families here.
    if (!text) return false;
    Handles.push_back({StyleHandle(text->Style()), 5});
    const std::string value = TkwCADtoDWG::GetAttribText(text);
    const auto* attdef = dynamic_cast<const TkwDXFAttdef*>(text);
    if (!attdef) {
        TdwgTextData d;
        TextFields(*text, value, d);
        return WriteFields(d);
    }
    TdwgAttdefData d;
    TextFields(*text, value, d);
    d.Tag = attdef->Tag();
    d.Flags = static_cast<uint8_t>(attdef->Flags());
    // Code decides between definition and attribute, not the class of the entity. The cast selects
    // the field description of the base, so whatever only TdwgAttdefData describes stays out of an
    // attribute.
    if (Code == DwgCode(DwgType::Attdef)) return WriteFields(d);
    return WriteFields(static_cast<TdwgAttribData&>(d));
}

// The style is found by its name in the file's table, not by its own handle. A style without an
// entry there falls back to STANDARD too, and if that is missing the result is 0, a null
// reference.
uint64_t TkwDWGEntityWriter::StyleHandle(const TkwDXFEntity* AStyle) const {
    const uint64_t handle = AStyle ? Out.TableEntryHandle(csStyles, AStyle->Name()) : 0;
    return handle != 0 ? handle : Out.TableEntryHandle(csStyles, "STANDARD");
}

bool TkwDWGEntityWriter::WriteMTextData() {
    const auto* text = dynamic_cast<const TkwDXFMText*>(Entity);
    if (!text) return false;
    TdwgMTextData d;
    d.Point = text->Point();
    d.Extrusion = text->Extrusion();
    if (text->HasPoint1()) d.XDirection = text->Point1();
    d.RectWidth = text->RectWidth();
    d.Height = text->Height();
    d.Attachment = text->Align();
    d.Text = DwgTextWithBreaks(TkwCADtoDWG::GetAttribText(text));
    d.LineSpacingStyle = text->LineSpacingStyle();
    d.LineSpacingFactor = text->LineSpacingFactor();
    WriteFields(d);
    Handles.push_back({StyleHandle(text->Style()), 5});
    return true;
}

bool TkwDWGEntityWriter::WriteShapeData() {
    const auto* shape = dynamic_cast<const TkwDXFShape*>(Entity);
    if (!shape) return false;
    TdwgShapeData d;
    d.Point = shape->Point();
    d.Height = shape->Height();
    d.Rotation = DegreesToRadians(shape->Rotation());
    d.Width = shape->Scale();
    // Converted as it stands; only texts have their angle folded by ObliqueRadians.
    d.Oblique = DegreesToRadians(shape->ObliqueAngle());
    d.Number = shape->ShapeNumber();
    d.Extrusion = shape->Extrusion();
    WriteFields(d);
    Handles.push_back({StyleHandle(shape->Style()), 5});
    return true;
}

// ----- inserts

bool TkwDWGEntityWriter::WriteInsertData() {
    const auto* insert = dynamic_cast<const TkwDXFInsert*>(Entity);
    if (!insert) return false;
    TkwDXFBlock* block = insert->Block();
    // A reference to a REDLINE block stands as a point.
    if (block && TkwCADtoDWG::IsRedlineName(block->Name())) return false;
    const TkwCADtoDWG::TInsertPlacement place = TkwCADtoDWG::GetInsertPlacement(*insert);
    // One list feeds the flag, the count and WriteOwned, so the three cannot disagree.
    const std::vector<TkwDXFEntity*> attribs = WrittenChildren();
    TdwgMInsertData d;
    d.Point = place.Point;
    d.Scale = place.Scale;
    d.Rotation = DegreesToRadians(place.Angle);
    d.Extrusion = insert->Extrusion();
    d.HasAttribs = !attribs.empty();
    d.OwnedCount = static_cast<int32_t>(attribs.size());
    // The grid is written only under the MInsert code; an array that got the plain insert code
    // goes out as a single insert without columns and rows.
    if (const auto* array = dynamic_cast<const TkwCADMInsert*>(insert);
        array && Code == DwgCode(DwgType::MInsert)) {
        d.Columns = array->NumCols();
        d.Rows = array->NumRows();
        d.ColumnSpacing = array->ColSpacing();
        d.RowSpacing = array->RowSpacing();
        WriteFields(d);
    } else {
        WriteFields(static_cast<TdwgInsertData&>(d));
    }
    uint64_t record = block ? Out.BlockRecordHandle(block) : 0;
    // The name is the second try, for a block that has no record under its own pointer. An insert
    // without a block is still written, with a null reference.
    if (record == 0 && block) record = Out.BlockRecordHandleByName(block->Name());
    Handles.push_back({record, 5});
    // An insert without attributes has no SEQEND, whereas a polyline gets one even when it has no
    // vertices.
    if (!attribs.empty()) WriteOwned(attribs);
    return true;
}

// ----- polylines

bool TkwDWGEntityWriter::WritePolylineData() {
    const auto* poly = dynamic_cast<const TkwDXFPolyline*>(Entity);
    if (!poly) return false;
    const std::vector<TkwDXFEntity*> vertices = WrittenChildren();
    const int32_t count = static_cast<int32_t>(vertices.size());
    switch (DwgType(Code)) {
        case DwgType::Polyline2D: {
            const double global = poly->GlobalWidth();
            TdwgPolylineData d;
            d.Flags =
                (poly->Closed() ? 1 : 0) | (poly->IsPLinegen() ? TkwDXFPolyline::FlagPLinegen : 0);
            // A width of 0 counts as not set: start 0, end 3 and global 2 are stored as 2 and 3.
            d.StartWidth = poly->StartWidth() != 0 ? poly->StartWidth() : global;
            d.EndWidth = poly->EndWidth() != 0 ? poly->EndWidth() : global;
            d.Thickness = poly->ZThick();
            d.Elevation = poly->Elevation();
            d.Extrusion = poly->Extrusion();
            d.OwnedCount = count;
            WriteFields(d);
            break;
        }
        case DwgType::Polyline3D: {
            TdwgPolyline3DData d{0, static_cast<uint8_t>(poly->Closed() ? 1 : 0), count};
            WriteFields(d);
            break;
        }
        case DwgType::PolylinePFace: {
            int32_t faces = 0;
            // A face record is a vertex whose flags equal FlagPolyFaceRecord exactly; the others
            // count as positions. A cube of 8 corners and 6 faces has 14 children and is stored as
            // 8, 6 and 14.
            for (const TkwDXFEntity* v : vertices)
                if (v->Flags() == TkwDXFVertex::FlagPolyFaceRecord) ++faces;
            TdwgPFaceData d{count - faces, faces, count};
            WriteFields(d);
            break;
        }
        default: {
            TdwgMeshData d;
            d.Flags = poly->Flags();
            d.M = poly->MeshM();
            d.N = poly->MeshN();
            d.OwnedCount = count;
            WriteFields(d);
            break;
        }
    }
    WriteOwned(vertices);
    return true;
}

bool TkwDWGEntityWriter::WriteVertexData() {
    const auto* vertex = dynamic_cast<const TkwDXFVertex*>(Entity);
    if (!vertex) return false;
    if (Code == DwgCode(DwgType::VertexPFaceFace)) {
        TdwgFaceRecordData d;
        for (int i = 1; i <= 4; ++i) d.Corners[i - 1] = vertex->PolyFaceVertexIndex(i);
        return WriteFields(d);
    }
    TdwgVertex2DData d;
    d.Flags = static_cast<uint8_t>(vertex->Flags());
    d.Point = vertex->Point();
    if (Code != DwgCode(DwgType::Vertex2D)) {
        // Stored in world coordinates, kept in those of the polyline.
        const TFPoint extrusion = Data.Owner ? Data.Owner->Extrusion() : TFPoint{0, 0, 1};
        // With the default extrusion both systems coincide, so the point is left as it is.
        if (IsNonDefaultExtrusion(extrusion)) OCSPointToWorld(d.Point, extrusion);
        return WriteFields(static_cast<TdwgVertexData&>(d));
    }
    // Widths 0.5 and 0.5 give a start of -0.5, while 0.5 and 1 stay as they are. The test for 0
    // keeps a vertex without widths at plain 0.
    const double start = vertex->StartWidth(), end = vertex->EndWidth();
    // Equal widths are stored once, as a negative start width.
    d.StartWidth = start != 0 && Near(start, end) ? -start : start;
    d.EndWidth = end;
    d.Bulge = vertex->Bulge();
    return WriteFields(d);
}

bool TkwDWGEntityWriter::WriteLWPolylineData() {
    const auto* poly = dynamic_cast<const TkwDXFPolyline*>(Entity);
    if (!poly) return false;
    const int32_t count = poly->VertexCount();
    TdwgLWPolylineData d;
    d.Flags = poly->Closed() ? dlwClosed : 0;
    if (poly->IsPLinegen()) d.Flags |= dlwPlinegen;
    d.ConstWidth = poly->GlobalWidth();
    d.Elevation = poly->Elevation();
    d.Thickness = poly->ZThick();
    const TFPoint extrusion = poly->Extrusion();
    // Within the tolerance of (0, 0, 1) the field keeps its default, so rounding noise does not
    // count as an extrusion of its own.
    if (!Near(extrusion.X, 0) || !Near(extrusion.Y, 0) || !Near(extrusion.Z, 1))
        d.Extrusion = extrusion;
    // Bulges and widths are kept for all vertices or for none, because the lists are matched to
    // the points by index. Four vertices of which only the third has a bulge of 0.5 give 0, 0,
    // 0.5, 0.
    bool bulges = false, widths = false;
    for (int32_t i = 0; i < count; ++i) {
        const TkwDXFVertex* v = poly->GetVertex(i);
        d.Points.push_back(v->Point());
        bulges = bulges || v->Bulge() != 0;
        widths = widths || v->StartWidth() != 0 || v->EndWidth() != 0;
    }
    // A polyline without vertices is stored with two at the origin.
    if (count == 0) d.Points.resize(2);
    for (int32_t i = 0; bulges && i < count; ++i) d.Bulges.push_back(poly->GetVertex(i)->Bulge());
    for (int32_t i = 0; widths && i < count; ++i) {
        const TkwDXFVertex* v = poly->GetVertex(i);
        d.Widths.push_back({v->StartWidth(), v->EndWidth()});
    }
    return WriteFields(d);
}

// ----- splines

bool TkwDWGEntityWriter::WriteSplineData() {
    const auto* spline = dynamic_cast<const TkwDXFSpline*>(Entity);
    if (!spline) return false;
    const int32_t knots = spline->KnotCount(), controls = spline->ControlCount();
    // A cubic curve has four knots more than control points: 10 controls with 14 knots keep their
    // knots, with 15 they are too many and the curve goes out by points.
    const bool manyKnots = knots > controls + 4;
    TdwgSplineData d;
    d.Degree = spline->Degree();
    if (!manyKnots && !spline->IsByAngles()) {
        const int32_t weights = spline->WeightCount();
        d.Rational = (spline->Flags() & 4) != 0;
        d.Closed = spline->Closed();
        d.Periodic = (spline->Flags() & 1) != 0;
        d.KnotTolerance = d.ControlTolerance = 1e-7;
        d.Weighted = weights > 0;
        for (int32_t i = 0; i < knots; ++i) d.Knots.push_back(spline->GetKnot(i));
        // A control point beyond the last weight gets 0.0; with no weights at all Weighted is
        // false as well.
        for (int32_t i = 0; i < controls; ++i)
            d.Controls.push_back(
                {spline->GetControlPoint(i), i < weights ? spline->GetWeight(i) : 0.0});
        return WriteFields(d);
    }
    // Drawn by its fit points, or by the points it is drawn with when its knots are too many.
    d.Scenario = 2;
    d.FitTolerance = 1e-10;
    d.BeginTangent = spline->BeginningTangent();
    d.EndTangent = spline->EndingTangent();
    if (manyKnots) {
        const TFPointList& points = spline->PolyPoints();
        for (int32_t i = 0; i < points.Count(); ++i) d.Fits.push_back(points[i]);
    } else {
        for (int32_t i = 0; i < spline->FitCount(); ++i) d.Fits.push_back(spline->GetFitPoint(i));
    }
    return WriteFields(d);
}

}  // namespace ravlin
