// The DWG writer's area and picture entities: multilines, hatches and multi-polygons, images,
// wipeouts and their definitions, OLE frames and viewports.
#include "CAD/base/Angles.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/export/DwgEntityWriter.h"
#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgObjectCodes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/MLines.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Viewport.h"

namespace ravlin {

namespace {

// The bit of a path's boundary type that says it is stored as one polyline and not as a list of
// edges.
constexpr uint8_t kPathPolyline = 2;

// Restores an entity's colour when the scope ends, also by an exception.
struct TColorRestore {
    // The entity is not owned and must outlive the scope. Saved has to be filled before the colour
    // is changed, as both users do by building this object first.
    TkwDXFEntity* Entity;
    TkwColorCAD Saved;
    ~TColorRestore() { Entity->SetColorCAD(Saved); }
};

// Looks at the first curve of the path only; an empty path, or one that begins with another kind
// of curve, gives null.
const Tkw2DPolyline* PolylineOfPath(const Tkw2DBoundaryList& APath) {
    return APath.Count() > 0 ? dynamic_cast<const Tkw2DPolyline*>(APath.Items(0)) : nullptr;
}

TFPoint Point3(const TF2DPoint& AP) {
    return {AP.X, AP.Y, 0};
}

// Converts one boundary curve by its run-time type. A null curve yields the structure's defaults,
// so the path keeps its number of edges.
TdwgHatchEdgeData EdgeOf(const Tkw2DCurve* AEdge) {
    TdwgHatchEdgeData d;
    if (const auto* spline = dynamic_cast<const Tkw2DSpline*>(AEdge)) {
        d.Type = dheSpline;
        d.Degree = spline->Degree();
        for (int32_t k = 0; k < spline->KnotCount(); ++k) d.Knots.push_back(spline->GetKnot(k));
        for (int32_t k = 0; k < spline->ControlCount(); ++k)
            d.Controls.push_back({Point3(spline->GetControl(k)), 0});
    } else if (const auto* arc = dynamic_cast<const Tkw2DArc*>(AEdge)) {
        // An ellipse is a kind of arc in the model, so it is told apart inside the arc branch and
        // shares the centre, radius and angles with it.
        const auto* ellipse = dynamic_cast<const Tkw2DEllipse*>(arc);
        d.Type = ellipse ? dheEllipse : dheArc;
        d.Start = Point3(arc->CenterPoint());
        // For an ellipse this field holds the point of the major axis, not the end of the curve.
        if (ellipse) d.End = Point3(ellipse->MajorPoint());
        // An ellipse keeps its axis ratio as the radius.
        d.Radius = arc->Radius();
        d.StartAngle = DegreesToRadians(arc->StartParam());
        d.EndAngle = DegreesToRadians(arc->EndParam());
        d.CounterClockwise = arc->CounterClockWise();
    } else if (AEdge) {
        // A line, or a polyline inside an edge path: from its start to its end.
        d.Start = Point3(AEdge->StartPoint());
        d.End = Point3(AEdge->EndPoint());
    }
    return d;
}

// A path of a curve polygon as a HATCH writes it.
TdwgHatchPathData HatchPathOf(const Tkw2DBoundaryList& APath) {
    TdwgHatchPathData d;
    d.Flags = APath.BoundaryType();
    // Without the polyline bit the path is a list of edges, and the polyline part stays at its
    // defaults.
    if (!(d.Flags & kPathPolyline)) {
        for (int32_t i = 0; i < APath.Count(); ++i) d.Edges.push_back(EdgeOf(APath.Items(i)));
        return d;
    }
    // A path marked as a polyline whose first curve is not one comes out open and without
    // vertices; the null checks below keep that case from being dereferenced.
    const Tkw2DPolyline* poly = PolylineOfPath(APath);
    d.Polyline.Bulges = poly && poly->HasBulge();
    d.Polyline.Closed = poly && poly->Closed();
    for (int32_t i = 0; poly && i < poly->VertexCount(); ++i)
        d.Polyline.Vertices.push_back(
            {Point3(poly->GetVertex(i)), d.Polyline.Bulges ? poly->GetBulge(i) : 0});
    return d;
}

// A path of an MPOLYGON: always a closed polyline; an edge path gives its edges' start points.
TdwgHatchPathData MPolygonPathOf(const Tkw2DBoundaryList& APath) {
    TdwgHatchPathData d;
    TdwgHatchPolylineData& p = d.Polyline;
    p.Closed = true;
    if (const Tkw2DPolyline* poly = PolylineOfPath(APath)) {
        // The flag decides for the whole path: when it is false every vertex gets a bulge of 0.
        p.Bulges = poly->HasBulge() && poly->VertexCount() > 0;
        for (int32_t i = 0; i < poly->VertexCount(); ++i)
            p.Vertices.push_back({Point3(poly->GetVertex(i)), p.Bulges ? poly->GetBulge(i) : 0});
    } else {
        // The end of each edge is taken to be the start of the next, and closing the polyline
        // supplies the last side, so a square of four edges gives four vertices. A curved edge
        // becomes a straight side, and a null edge adds no vertex.
        for (int32_t i = 0; i < APath.Count(); ++i)
            if (const Tkw2DCurve* edge = APath.Items(i))
                p.Vertices.push_back({Point3(edge->StartPoint()), 0});
    }
    return d;
}

// The gradient of an entity; none for an entity without one.
TdwgGradientData GradientOf(TkwDXFEntity* AEntity) {
    // The untouched structure is what stands for no gradient, so the early return below needs to
    // set nothing.
    TdwgGradientData d;
    auto* gradient = dynamic_cast<TkwCADGradientPolygon*>(AEntity);
    if (!gradient || gradient->GradientType() == gtNone) return d;
    d.IsGradient = 1;
    d.Angle = DegreesToRadians(gradient->GradientAngle());
    // The shift is the reverse of the centre flag: 0 for a centred gradient, 1 for one that is
    // not.
    d.Shift = gradient->GradientUseCenter() ? 0.0 : 1.0;
    d.Tint = 1.0;  // two colours, not one tinted
    // The index serves as the colour's position as well, so the first colour lies at 0 and the
    // second at 1.
    for (uint8_t i = 0; i < 2; ++i)
        d.Colors.push_back({double(i), gradient->GetGradientColorCAD(i)});
    d.Name = gradient->GradientName();
    return d;
}

}  // namespace

// ----- multilines

bool TkwDWGEntityWriter::WriteMLineData() {
    auto* e = static_cast<TkwCADMLine*>(Entity);
    TdwgMLineData d;
    d.Scale = e->ScaleFactor();
    d.Justification = e->Justify();
    d.Base = e->StartPoint();
    d.Extrusion = e->Extrusion();
    d.Flags = e->Flags();
    // The first vertex fixes how many lines the whole multiline has. With no vertices, or a null
    // first one, the count is 0 and no parameters are written.
    const TkwMVertex* first = e->ItemsCount() > 0 ? e->GetItem(0) : nullptr;
    d.Lines = static_cast<uint8_t>(first ? first->ParamsCount() : 0);
    for (int32_t i = 0; i < e->ItemsCount(); ++i) {
        const TkwMVertex* v = e->GetItem(i);
        TdwgMLineVertex& vertex = d.Vertices.emplace_back();
        // Every vertex has as many lists as the first says, and no fill parameters.
        vertex.Lines.resize(d.Lines);
        // A null vertex still takes its place in the list, with default points and empty parameter
        // lists, so the following vertices keep their positions.
        if (!v) continue;
        vertex.Point = v->Point();
        vertex.Direction = v->Direction();
        vertex.Miter = v->Miter();
        // Runs to the count of the first vertex, not to this vertex's own, so further lists of a
        // later vertex are left out.
        for (int32_t list = 0; list < d.Lines; ++list)
            for (int32_t k = 0; k < v->GetPCount(list); ++k)
                vertex.Lines[size_t(list)].Parameters.push_back(v->GetParam(list, k));
    }
    WriteFields(d);
    TkwMLineStyle* style = e->Style();
    // A multiline without a style still queues a null handle, which keeps the handle's place in
    // the record.
    Handles.push_back({style ? Out.EntryHandle(style) : 0, 5});
    return true;
}

// ----- hatches

bool TkwDWGEntityWriter::WriteHatch() {
    // Chooses the colour the entity is framed with and leaves the contents to WriteHatchData. The
    // colour has to be changed on the entity itself before Framed runs, because WriteHatchData
    // does not write it.
    auto* gradient = dynamic_cast<TkwCADGradientPolygon*>(Entity);
    // A file without gradients shows a gradient in its first colour.
    if (!R2004() && gradient && gradient->GradientType() != gtNone) {
        // The guard lives until Framed has returned, so the model gets its own colour back only
        // after the entity has been written.
        TColorRestore restore{Entity, Entity->ColorCAD()};
        Entity->SetColorCAD(gradient->GetGradientColorCAD(0));
        return Framed(Code, &TkwDWGEntityWriter::WriteHatchData);
    }
    return Framed(Code, &TkwDWGEntityWriter::WriteHatchData);
}

// Fills one MPOLYGON structure for hatches, multi-polygons and plain filled polygons alike, and
// decides at the end how much of it is written.
bool TkwDWGEntityWriter::WriteHatchData() {
    auto* polygons = static_cast<TkwCADPolyPolygon*>(Entity);
    // These casts tell the kinds apart: a plain polygon leaves all three null and so gets
    // elevation 0, the Z axis as its extrusion and the pattern name SOLID.
    auto* curve = dynamic_cast<TkwCADCurvePolygon*>(Entity);
    auto* hatch = dynamic_cast<TkwCADHatch*>(Entity);
    auto* mpolygon = dynamic_cast<TkwCADMPolygon*>(Entity);
    TdwgMPolygonData d;
    d.ClassVersion = 1;
    d.Gradient = GradientOf(Entity);
    d.Elevation = curve ? curve->Elevation().Z : 0.0;
    d.Extrusion = curve ? curve->Extrusion() : TFPoint{0, 0, 1};
    d.Name = curve ? curve->HatchName() : std::string("SOLID");
    d.Solid = polygons->SolidFill();
    if (curve) {
        for (int32_t i = 0; i < curve->BoundaryDataCount(); ++i) {
            const Tkw2DBoundaryList* path = curve->GetBoundaryData(i);
            const Tkw2DBoundaryList empty;
            // A null path is replaced by an empty one instead of being skipped, so the number of
            // paths matches the entity's.
            const Tkw2DBoundaryList& p = path ? *path : empty;
            d.Paths.push_back(mpolygon ? MPolygonPathOf(p) : HatchPathOf(p));
        }
    } else {
        // A plain polygon has bare point lists; each becomes a closed polyline path with zero
        // bulges, and a null list becomes a path without vertices.
        for (const auto& boundary : polygons->Boundaries()) {
            TdwgHatchPathData& path = d.Paths.emplace_back();
            path.Flags = kPathPolyline;
            path.Polyline.Closed = true;
            for (int32_t i = 0; boundary && i < boundary->Count(); ++i)
                path.Polyline.Vertices.push_back({Point3((*boundary)[i]), 0});
        }
    }
    // Only a hatch named USER, in any case of letters, gets type 0; multi-polygons and plain
    // polygons get 1 like the other hatches.
    d.PatternType = hatch && IsEqualText(hatch->HatchName(), "USER") ? 0 : 1;
    // Pattern lines go with an unfilled hatch only. The line angles are turned into radians like
    // the pattern's own angle, while base points and offsets are passed on unscaled.
    if (!d.Solid && hatch) {
        d.PatternAngle = DegreesToRadians(hatch->PatternAngle());
        d.PatternScale = hatch->PatternScale();
        for (const TkwHatchPatternData& line : hatch->HatchPatternData().Patterns())
            d.Lines.push_back(
                {DegreesToRadians(line.LineAngle), line.BaseP, line.Offset, line.Lines});
    }
    d.PixelSize = 1e-6;
    // A hatch is written through the hatch part of the structure; the fill colour and offset set
    // below belong to an MPOLYGON alone.
    if (!mpolygon) return WriteFields(static_cast<TdwgHatchData&>(d));
    d.FillColor = mpolygon->FillColor();
    d.Offset = mpolygon->Offset();
    return WriteFields(d);
}

// ----- images and wipeouts

bool TkwDWGEntityWriter::WriteImageFields() {
    // Serves images and wipeouts, since an image is a wipeout in the model; image stays null for a
    // plain wipeout.
    auto* e = static_cast<TkwCADWipeout*>(Entity);
    auto* image = dynamic_cast<TkwDXFImageEnt*>(e);
    TdwgImageData d;
    d.Point = e->Point();
    d.UVector = e->UVector();
    d.Size = e->Size();
    d.VVector = e->VVector();
    // Replaces the entity's own vectors and size, which matters when a definition made for this
    // export has other pixel dimensions than the original.
    if (image) Out.GetImageVectors(image, d.UVector, d.Size, d.VVector);
    d.Flags = e->Flags();
    d.Clipping = e->UseClipping();
    d.BoundaryType = e->ClippingBoundaryType();
    if (d.BoundaryType == 1 || d.BoundaryType == 2) {
        // A rectangle is its two corners; a polygon is closed by its first point again.
        const int32_t count = d.BoundaryType == 1 ? 2 : TkwCADtoDWG::GetWipeoutClipCount(*e);
        for (int32_t i = 0; i < count; ++i) {
            // An index past the stored points goes back to the first one. With four stored points
            // and a count of 5, the fifth turn writes point 0 again and so closes the outline.
            // With no stored points at all, the origin is written.
            const int32_t at = i < e->ClipPointsCount() ? i : 0;
            const TF2DPoint p = at < e->ClipPointsCount() ? e->GetClipPoint(at) : TF2DPoint{};
            d.ClipPoints.push_back({p.X, p.Y, 0});
        }
    }
    WriteFields(d);
    // A wipeout has no definition, so it queues neither of these handles.
    if (image) {
        Handles.push_back({TkwCADtoDWG::GetImageDefHandle(image), 5});
        Handles.push_back({0, 3});  // no definition reactor
    }
    return true;
}

// Writes the entity and then, when it has one, its definition as a separate object. If the entity
// fails, the definition is not written either.
bool TkwDWGEntityWriter::WriteImageEntity() {
    auto* image = dynamic_cast<TkwDXFImageEnt*>(Entity);
    // A picture saved as a file for this export is drawn in its own colours.
    const bool exported = image && image->ImageDefExport();
    if (exported) {
        // The saved colour is taken before the change below and put back when this branch ends,
        // also on the early return.
        TColorRestore restore{Entity, Entity->ColorCAD()};
        Entity->SetColorCAD({acIndexColor, 7, {}});
        if (!Framed(dwgCodeImage, &TkwDWGEntityWriter::WriteImageFields)) return false;
    } else if (!Framed(image ? dwgCodeImage : dwgCodeWipeout,
                       &TkwDWGEntityWriter::WriteImageFields)) {
        return false;
    }
    if (TkwCADtoDWG::HasImageDef(image)) WriteImageDefinition(*image);
    return true;
}

// Writes the definition as an object with its own bit stream: common data, then fields, then
// handles, then the finish. The image's handle list refers to it by the same GetImageDefHandle
// value that is used here.
void TkwDWGEntityWriter::WriteImageDefinition(const TkwDXFImageEnt& AImage) {
    const uint64_t handle = TkwCADtoDWG::GetImageDefHandle(&AImage);
    // A definition several images show is written once.
    if (Out.IsWritten(handle)) return;
    // A definition made for this export takes precedence over the drawing's own, because it names
    // the picture file that was saved.
    TkwDXFImageDef* def = AImage.ImageDefExport() ? AImage.ImageDefExport() : AImage.ImageDef();
    const auto* made = dynamic_cast<const TkwDXFImageDefExport*>(def);
    // An export's definition keeps its pixel dimensions in ImageSize; the drawing's own has them
    // in Size.
    const TFPoint pixels = made ? made->ImageSize() : def->Size();
    const uint64_t dictionary = Out.DictionaryHandle("ACAD_IMAGE_DICT");
    const std::vector<uint64_t> reactors{dictionary};
    const uint16_t code = dwgCodeImageDef;
    auto bits = Out.NewBits();
    Out.WriteCommonData(code, *bits, 3, nullptr, &reactors, handle);
    TdwgImageDefData d;
    d.Size = pixels;
    d.FileName = def->FileName();
    // The size of one pixel is the reciprocal of the pixel count: 800 by 500 gives 0.00125 by
    // 0.002. A zero dimension leaves the default and avoids a division by zero.
    if (pixels.X > 0 && pixels.Y > 0) d.PixelSize = {1 / pixels.X, 1 / pixels.Y, 0};
    Out.WriteObjectFields(*bits, d, [](int32_t) { return true; });
    // The owner as an offset from the definition's own handle.
    TkwDWGHandleArray handles;
    // The code tells how to reach the owner from this handle: 6 is the next handle, 8 the previous
    // one, 10 adds the offset and 12 subtracts it. For definition 100, dictionary 101 gives code
    // 6, 99 gives code 8, 150 gives code 10 with 50, and 90 gives code 12 with 10. The handles are
    // unsigned, so the smaller is subtracted from the larger.
    if (dictionary == handle + 1)
        handles.push_back({0, 6});
    else if (dictionary + 1 == handle)
        handles.push_back({0, 8});
    else if (dictionary > handle)
        handles.push_back({dictionary - handle, 10});
    else
        handles.push_back({handle - dictionary, 12});
    // The dictionary again, this time as the one reactor announced to WriteCommonData; the two
    // must agree in number.
    handles.push_back({dictionary, 4});
    if (!R2004()) handles.push_back({0, 3});
    Out.FinishObject(*bits, handles, code, handle);
}

// Sends an image down one of three ways by its export mode; a wipeout has no picture and is
// written directly. False means that nothing was written for the entity.
bool TkwDWGEntityWriter::WriteImageData() {
    auto* image = dynamic_cast<TkwDXFImageEnt*>(Entity);
    if (!image) return WriteImageEntity();
    switch (Out.GetImageExportMode(image)) {
        case iemImageDef:
            return WriteImageEntity();
        case iemOle:
            return WriteImageAsOle(*image);
        case iemFile: {
            const TkwCADtoDWG::TWriteProc asImage = [this](TkwDXFEntity* AImage,
                                                           const TkwDirectExportData& AData) {
                // The callback writes with a fresh writer for the entity it is given and calls
                // WriteImageEntity, not this method, so the export mode is not asked a second
                // time.
                TkwDWGEntityWriter writer(Out, AImage, AData);
                return writer.WriteImageEntity() ? 1 : 0;
            };
            // The new handle is taken before the call, so it is used up even when the picture
            // cannot be saved.
            return Out.ExportImageToFile(image, Data, asImage, Out.NewHandle()) != 0;
        }
    }
    return false;
}

// ----- OLE frames

bool TkwDWGEntityWriter::WriteOle2FrameData() {
    auto* e = static_cast<TkwDXFOle2Frame*>(Entity);
    std::array<uint8_t, 128> header;
    // The header is numbered within the export, so the same frame must go through the same export
    // object to keep its number.
    Out.FillOleHeader(*e, header);
    TdwgOle2FrameData d;
    d.Flags = e->OLEObjectType();
    d.Bytes.assign(header.begin(), header.end());
    d.Bytes += e->BinaryData();
    // The length is taken after the data has been appended and so counts the header too: 1000
    // bytes of OLE data give 1128.
    d.Length = int32_t(d.Bytes.size());
    return WriteFields(d);
}

bool TkwDWGEntityWriter::WriteImageAsOle(TkwDXFImageEnt& AImage) {
    // The frames of a picture cut in tiles stand in the places of its generated group's pieces:
    // each takes its piece's handle, and the neighbours are the pieces around it.
    TkwDWGExportDataClass frames(
        Bits, Data.Owner, Out.PrepareGroupPolylines(&AImage) ? AImage.GeneratedGroup() : nullptr,
        Data);
    const int32_t pieces = frames.Group() ? frames.Group()->Count() : 0;
    // A frame within the group takes the handle of its piece. Past the group's end each call hands
    // out another new handle, so the index of one frame must not be asked for twice there.
    const auto pieceHandle = [&](int32_t APiece) {
        return APiece < pieces ? Out.EntryHandle(frames.Group()->GetEntity(APiece))
                               : Out.NewHandle();
    };
    const TkwCADtoDWG::TWriteProc asFrame = [&](TkwDXFEntity* AFrame,
                                                const TkwDirectExportData& AData) {
        const int32_t piece = frames.GroupIndex();
        TkwDirectExportData data = AData;
        // Neighbours are asked for only within the group. With three pieces, frame 0 keeps the
        // previous handle it was given and is followed by piece 1, while frame 2 follows piece 1
        // and keeps the next handle it was given.
        if (piece > 0 && piece <= pieces) data.PrevEntHandle = pieceHandle(piece - 1);
        if (piece + 1 < pieces) data.NextEntHandle = pieceHandle(piece + 1);
        // Without a group the first frame takes the image's own handle, so references to the image
        // lead to it; later frames get new handles.
        AFrame->SetHandle(pieces > 0 || piece > 0 ? pieceHandle(piece) : Out.EntryHandle(&AImage));
        // Advanced before the frame is written, so the index counts the frames handed over. The
        // return value below relies on it to tell a picture that gave no frame.
        frames.SetGroupIndex(piece + 1);
        TkwDWGEntityWriter writer(Out, AFrame, data);
        return writer.Framed(DwgCode(DwgType::Ole2Frame), &TkwDWGEntityWriter::WriteOle2FrameData)
                   ? 1
                   : 0;
    };
    // A picture that gives no frame at all is written as a point.
    return Out.ExportImageAsOle(&AImage, Data, true, asFrame) != 0 && frames.GroupIndex() > 0;
}

// ----- viewports

bool TkwDWGEntityWriter::WriteViewportData() {
    auto* e = static_cast<TkwDXFViewport*>(Entity);
    const TkwInt64List& frozen = e->FrozenLayers();
    TdwgViewportData d;
    d.Center = e->PSpaceCenter();
    d.Width = e->PSpaceWidth();
    d.Height = e->PSpaceHeight();
    d.ViewTarget = e->ViewTarget();
    d.ViewDirection = e->ViewDirection();
    d.TwistAngle = DegreesToRadians(e->ViewTwistAngle());
    d.ViewHeight = e->MSpaceHeight();
    d.FrontClip = e->FrontClipPlane();
    d.BackClip = e->BackClipPlane();
    d.ViewCenter = e->MSpaceCenter();
    // This count tells a reader how many layer handles to take, so it must equal the number queued
    // in the loop below.
    d.FrozenLayerCount = frozen.Count();
    d.Flags = e->Flags();
    d.UcsOrigin = {0, 0, 1};
    WriteFields(d);
    // The frozen layers come first among the viewport's own handles. Their reference code is 4
    // when R2004() holds and 5 otherwise.
    for (int32_t i = 0; i < frozen.Count(); ++i)
        Handles.push_back({uint64_t(frozen[i]), uint8_t(R2004() ? 4 : 5)});
    Handles.push_back({e->ClippingBoundaryHandle(), 5});
    if (!R2004()) {
        // The header the writer made for the viewport lists the viewport as its owner.
        const uint64_t handle = Entity->Handle();
        TkwDWGCreatedElements& made = Out.CreatedElements();
        uint64_t header = 0;
        // IndexOf finds where the elements owned by this viewport begin, and the scan goes on
        // while the owner stays the same, so they must lie next to each other in the list. A
        // viewport with handle 0 skips the search, and the last matching header wins.
        for (int32_t i = handle ? made.IndexOf(handle, true) : -1;
             i >= 0 && i < made.Count() && made.GetElement(i).OwnerHandle == handle; ++i)
            if (made.GetElement(i).DWGObjCode == dwgVpEntHdr) header = made.GetElement(i).Handle;
        // Queued also when no header was found, as a null handle, so that the handles after it
        // keep their positions.
        Handles.push_back({header, 5});
    }
    // Two null references close the list; they hold their places, since handles are read by
    // position.
    Handles.push_back({0, 5});
    Handles.push_back({0, 5});
    return true;
}

}  // namespace ravlin
