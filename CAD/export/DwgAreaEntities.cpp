// The DWG writer's area and picture entities: multilines, hatches and multi-polygons, images,
// wipeouts and their definitions, OLE frames and viewports.
#include "CAD/base/Angles.h"
#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgBits.h"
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

enum : uint8_t { kEdgeLine = 1, kEdgeArc = 2, kEdgeEllipse = 3, kEdgeSpline = 4 };
constexpr uint8_t kPathPolyline = 2, kPathDerived = 4;

// Restores an entity's colour when the scope ends, also by an exception.
struct TColorRestore {
    TkwDXFEntity* Entity;
    TkwColorCAD Saved;
    ~TColorRestore() { Entity->SetColorCAD(Saved); }
};

const Tkw2DPolyline* PolylineOfPath(const Tkw2DBoundaryList& APath) {
    return APath.Count() > 0 ? dynamic_cast<const Tkw2DPolyline*>(APath.Items(0)) : nullptr;
}

void WriteEdge(TkwDWGBits& ABits, const Tkw2DCurve* AEdge) {
    if (const auto* spline = dynamic_cast<const Tkw2DSpline*>(AEdge)) {
        ABits.WriteRC(kEdgeSpline);
        ABits.WriteBL(spline->Degree());
        ABits.WriteBit(false);  // rational
        ABits.WriteBit(false);  // periodic
        ABits.WriteBL(spline->KnotCount());
        ABits.WriteBL(spline->ControlCount());
        for (int32_t k = 0; k < spline->KnotCount(); ++k) ABits.WriteBD(spline->GetKnot(k));
        for (int32_t k = 0; k < spline->ControlCount(); ++k) ABits.Write2RD(spline->GetControl(k));
    } else if (const auto* arc = dynamic_cast<const Tkw2DArc*>(AEdge)) {
        const auto* ellipse = dynamic_cast<const Tkw2DEllipse*>(arc);
        ABits.WriteRC(ellipse ? kEdgeEllipse : kEdgeArc);
        ABits.Write2RD(arc->CenterPoint());
        if (ellipse) ABits.Write2RD(ellipse->MajorPoint());
        // An ellipse keeps its axis ratio as the radius.
        ABits.WriteBD(arc->Radius());
        ABits.WriteBD(DegreesToRadians(arc->StartParam()));
        ABits.WriteBD(DegreesToRadians(arc->EndParam()));
        ABits.WriteBit(arc->CounterClockWise());
    } else {
        // A line, or a polyline inside an edge path: from its start to its end.
        ABits.WriteRC(kEdgeLine);
        ABits.Write2RD(AEdge ? AEdge->StartPoint() : TF2DPoint{});
        ABits.Write2RD(AEdge ? AEdge->EndPoint() : TF2DPoint{});
    }
}

// A path of a curve polygon as a HATCH writes it.
void WriteHatchPath(TkwDWGBits& ABits, const Tkw2DBoundaryList& APath) {
    ABits.WriteBL(APath.BoundaryType());
    if (APath.BoundaryType() & kPathPolyline) {
        const Tkw2DPolyline* poly = PolylineOfPath(APath);
        const bool bulges = poly && poly->HasBulge();
        ABits.WriteBit(bulges);
        ABits.WriteBit(poly && poly->Closed());
        const int32_t count = poly ? poly->VertexCount() : 0;
        ABits.WriteBL(count);
        for (int32_t i = 0; i < count; ++i) {
            ABits.Write2RD(poly->GetVertex(i));
            if (bulges) ABits.WriteBD(poly->GetBulge(i));
        }
    } else {
        ABits.WriteBL(APath.Count());
        for (int32_t i = 0; i < APath.Count(); ++i) WriteEdge(ABits, APath.Items(i));
    }
    ABits.WriteBL(0);  // no source objects
}

// A path of an MPOLYGON: always a closed polyline; an edge path gives its edges' start points.
void WriteMPolygonPath(TkwDWGBits& ABits, const Tkw2DBoundaryList& APath) {
    std::vector<TF2DPoint> points;
    std::vector<double> bulges;
    if (const Tkw2DPolyline* poly = PolylineOfPath(APath)) {
        for (int32_t i = 0; i < poly->VertexCount(); ++i) {
            points.push_back(poly->GetVertex(i));
            if (poly->HasBulge()) bulges.push_back(poly->GetBulge(i));
        }
    } else {
        for (int32_t i = 0; i < APath.Count(); ++i)
            if (const Tkw2DCurve* edge = APath.Items(i)) points.push_back(edge->StartPoint());
    }
    ABits.WriteBit(true);
    ABits.WriteBit(!bulges.empty());
    ABits.WriteBL(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        ABits.Write2RD(points[i]);
        if (!bulges.empty()) ABits.WriteBD(bulges[i]);
    }
}

}  // namespace

// ----- multilines

bool TkwDWGEntityWriter::WriteMLineData() {
    auto* e = static_cast<TkwCADMLine*>(Entity);
    Bits->WriteBD(e->ScaleFactor());
    Bits->WriteRC(e->Justify());
    Bits->Write3BD(e->StartPoint());
    Bits->Write3BD(e->Extrusion());
    Bits->WriteBS(e->Flags());
    const TkwMVertex* first = e->ItemsCount() > 0 ? e->GetItem(0) : nullptr;
    const int32_t lines = first ? first->ParamsCount() : 0;
    Bits->WriteRC(static_cast<uint8_t>(lines));
    Bits->WriteBS(e->ItemsCount());
    for (int32_t i = 0; i < e->ItemsCount(); ++i) {
        const TkwMVertex* v = e->GetItem(i);
        Bits->Write3BD(v ? v->Point() : TFPoint{});
        Bits->Write3BD(v ? v->Direction() : TFPoint{});
        Bits->Write3BD(v ? v->Miter() : TFPoint{});
        // Every vertex has as many lists as the first says.
        for (int32_t list = 0; list < lines; ++list) {
            const int32_t count = v ? v->GetPCount(list) : 0;
            Bits->WriteBS(count);
            for (int32_t k = 0; k < count; ++k) Bits->WriteBD(v->GetParam(list, k));
            Bits->WriteBS(0);  // no fill parameters
        }
    }
    TkwMLineStyle* style = e->Style();
    Handles.push_back({style ? Out.EntryHandle(style) : 0, 5});
    return true;
}

// ----- hatches

bool TkwDWGEntityWriter::WriteHatch() {
    auto* gradient = dynamic_cast<TkwCADGradientPolygon*>(Entity);
    // A file without gradients shows a gradient in its first colour.
    if (!R2004() && gradient && gradient->GradientType() != gtNone) {
        TColorRestore restore{Entity, Entity->ColorCAD()};
        Entity->SetColorCAD(gradient->GetGradientColorCAD(0));
        return Framed(Code, &TkwDWGEntityWriter::WriteHatchData);
    }
    return Framed(Code, &TkwDWGEntityWriter::WriteHatchData);
}

void TkwDWGEntityWriter::WriteGradient() {
    auto* gradient = dynamic_cast<TkwCADGradientPolygon*>(Entity);
    const bool isGradient = gradient && gradient->GradientType() != gtNone;
    Bits->WriteBL(isGradient ? 1 : 0);
    Bits->WriteBL(0);
    Bits->WriteBD(isGradient ? DegreesToRadians(gradient->GradientAngle()) : 0);
    Bits->WriteBD(isGradient && !gradient->GradientUseCenter() ? 1.0 : 0.0);
    Bits->WriteBL(0);  // two colours, not one tinted
    Bits->WriteBD(isGradient ? 1.0 : 0.0);
    Bits->WriteBL(isGradient ? 2 : 0);
    for (uint8_t i = 0; isGradient && i < 2; ++i) {
        Bits->WriteBD(i);
        Bits->WriteCMC(gradient->GetGradientColorCAD(i));
    }
    Bits->WriteTV(isGradient ? gradient->GradientName() : std::string(), Out.CodePage(), false);
}

bool TkwDWGEntityWriter::WriteHatchData() {
    auto* polygons = static_cast<TkwCADPolyPolygon*>(Entity);
    auto* curve = dynamic_cast<TkwCADCurvePolygon*>(Entity);
    auto* hatch = dynamic_cast<TkwCADHatch*>(Entity);
    auto* mpolygon = dynamic_cast<TkwCADMPolygon*>(Entity);
    if (mpolygon) Bits->WriteBL(1);
    if (R2004()) WriteGradient();
    Bits->WriteBD(curve ? curve->Elevation().Z : 0.0);
    Bits->Write3BD(curve ? curve->Extrusion() : TFPoint{0, 0, 1});
    Bits->WriteTV(curve ? curve->HatchName() : std::string("SOLID"), Out.CodePage(), false);
    const bool solid = polygons->SolidFill();
    Bits->WriteBit(solid);
    if (!mpolygon) Bits->WriteBit(false);  // not associative
    bool derived = false;
    if (curve) {
        Bits->WriteBL(curve->BoundaryDataCount());
        for (int32_t i = 0; i < curve->BoundaryDataCount(); ++i) {
            const Tkw2DBoundaryList* path = curve->GetBoundaryData(i);
            const Tkw2DBoundaryList empty;
            const Tkw2DBoundaryList& p = path ? *path : empty;
            derived = derived || (p.BoundaryType() & kPathDerived) != 0;
            if (mpolygon)
                WriteMPolygonPath(*Bits, p);
            else
                WriteHatchPath(*Bits, p);
        }
    } else {
        const TkwBoundaryPolylines& boundaries = polygons->Boundaries();
        Bits->WriteBL(static_cast<int32_t>(boundaries.size()));
        for (const auto& boundary : boundaries) {
            const int32_t n = boundary ? boundary->Count() : 0;
            Bits->WriteBL(kPathPolyline);
            Bits->WriteBit(false);
            Bits->WriteBit(true);
            Bits->WriteBL(n);
            for (int32_t i = 0; i < n; ++i) Bits->Write2RD((*boundary)[i]);
            Bits->WriteBL(0);
        }
    }
    if (!mpolygon) Bits->WriteBS(0);  // hatch style
    const std::vector<TkwHatchPatternData>* lines =
        hatch ? &hatch->HatchPatternData().Patterns() : nullptr;
    Bits->WriteBS(hatch && IsEqualText(hatch->HatchName(), "USER") ? 0 : 1);
    if (!solid) {
        Bits->WriteBD(hatch ? DegreesToRadians(hatch->PatternAngle()) : 0.0);
        Bits->WriteBD(hatch ? hatch->PatternScale() : 1.0);
        Bits->WriteBit(false);  // not double
        Bits->WriteBS(lines ? static_cast<int32_t>(lines->size()) : 0);
        for (size_t i = 0; lines && i < lines->size(); ++i) {
            const TkwHatchPatternData& line = (*lines)[i];
            Bits->WriteBD(DegreesToRadians(line.LineAngle));
            Bits->Write2BD(line.BaseP);
            Bits->Write2BD(line.Offset);
            Bits->WriteBS(static_cast<int32_t>(line.Lines.size()));
            for (double dash : line.Lines) Bits->WriteBD(dash);
        }
    }
    if (derived) Bits->WriteBD(1e-6);  // pixel size
    if (mpolygon) {
        Bits->WriteCMC(mpolygon->FillColor());
        Bits->Write2RD(mpolygon->Offset());
    }
    Bits->WriteBL(0);  // no seed points
    return true;
}

// ----- images and wipeouts

bool TkwDWGEntityWriter::WriteImageFields() {
    auto* e = static_cast<TkwCADWipeout*>(Entity);
    auto* image = dynamic_cast<TkwDXFImageEnt*>(e);
    TdwgImageData d;
    d.Point = e->Point();
    d.UVector = e->UVector();
    d.Size = e->Size();
    d.VVector = e->VVector();
    if (image) Out.GetImageVectors(image, d.UVector, d.Size, d.VVector);
    d.Flags = e->Flags();
    d.Clipping = e->UseClipping();
    d.BoundaryType = e->ClippingBoundaryType();
    if (d.BoundaryType == 1 || d.BoundaryType == 2) {
        // A rectangle is its two corners; a polygon is closed by its first point again.
        const int32_t count = d.BoundaryType == 1 ? 2 : TkwCADtoDWG::GetWipeoutClipCount(*e);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t at = i < e->ClipPointsCount() ? i : 0;
            const TF2DPoint p = at < e->ClipPointsCount() ? e->GetClipPoint(at) : TF2DPoint{};
            d.ClipPoints.push_back({p.X, p.Y, 0});
        }
    }
    WriteFields(d);
    if (image) {
        Handles.push_back({TkwCADtoDWG::GetImageDefHandle(image), 5});
        Handles.push_back({0, 3});  // no definition reactor
    }
    return true;
}

bool TkwDWGEntityWriter::WriteImageEntity() {
    auto* image = dynamic_cast<TkwDXFImageEnt*>(Entity);
    // A picture saved as a file for this export is drawn in its own colours.
    const bool exported = image && image->ImageDefExport();
    if (exported) {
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

void TkwDWGEntityWriter::WriteImageDefinition(const TkwDXFImageEnt& AImage) {
    const uint64_t handle = TkwCADtoDWG::GetImageDefHandle(&AImage);
    // A definition several images show is written once.
    if (Out.IsWritten(handle)) return;
    TkwDXFImageDef* def = AImage.ImageDefExport() ? AImage.ImageDefExport() : AImage.ImageDef();
    const auto* made = dynamic_cast<const TkwDXFImageDefExport*>(def);
    const TFPoint pixels = made ? made->ImageSize() : def->Size();
    const uint64_t dictionary = Out.DictionaryHandle("ACAD_IMAGE_DICT");
    const std::vector<uint64_t> reactors{dictionary};
    const uint16_t code = dwgCodeImageDef;
    auto bits = Out.NewBits();
    Out.WriteCommonData(code, *bits, 3, nullptr, &reactors, handle);
    bits->WriteBL(0);  // class version
    bits->Write2RD(pixels);
    bits->WriteTV(def->FileName(), Out.CodePage(), false);
    bits->WriteBit(true);       // loaded
    bits->WriteRC(uint8_t(0));  // no resolution units
    bits->Write2RD(pixels.X > 0 && pixels.Y > 0 ? TFPoint{1 / pixels.X, 1 / pixels.Y, 0}
                                                : TFPoint{});
    // The owner as an offset from the definition's own handle.
    TkwDWGHandleArray handles;
    if (dictionary == handle + 1)
        handles.push_back({0, 6});
    else if (dictionary + 1 == handle)
        handles.push_back({0, 8});
    else if (dictionary > handle)
        handles.push_back({dictionary - handle, 10});
    else
        handles.push_back({handle - dictionary, 12});
    handles.push_back({dictionary, 4});
    if (!R2004()) handles.push_back({0, 3});
    Out.FinishObject(*bits, handles, code, handle);
}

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
                TkwDWGEntityWriter writer(Out, AImage, AData);
                return writer.WriteImageEntity() ? 1 : 0;
            };
            return Out.ExportImageToFile(image, Data, asImage, Out.NewHandle()) != 0;
        }
    }
    return false;
}

// ----- OLE frames

bool TkwDWGEntityWriter::WriteOle2FrameData() {
    auto* e = static_cast<TkwDXFOle2Frame*>(Entity);
    std::array<uint8_t, 128> header;
    Out.FillOleHeader(*e, header);
    TdwgOle2FrameData d;
    d.Flags = e->OLEObjectType();
    d.Bytes.assign(header.begin(), header.end());
    d.Bytes += e->BinaryData();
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
    const auto pieceHandle = [&](int32_t APiece) {
        return APiece < pieces ? Out.EntryHandle(frames.Group()->GetEntity(APiece))
                               : Out.NewHandle();
    };
    const TkwCADtoDWG::TWriteProc asFrame = [&](TkwDXFEntity* AFrame,
                                                const TkwDirectExportData& AData) {
        const int32_t piece = frames.GroupIndex();
        TkwDirectExportData data = AData;
        if (piece > 0 && piece <= pieces) data.PrevEntHandle = pieceHandle(piece - 1);
        if (piece + 1 < pieces) data.NextEntHandle = pieceHandle(piece + 1);
        AFrame->SetHandle(pieces > 0 || piece > 0 ? pieceHandle(piece) : Out.EntryHandle(&AImage));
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
    d.FrozenLayerCount = frozen.Count();
    d.Flags = e->Flags();
    d.UcsOrigin = {0, 0, 1};
    WriteFields(d);
    for (int32_t i = 0; i < frozen.Count(); ++i)
        Handles.push_back({uint64_t(frozen[i]), uint8_t(R2004() ? 4 : 5)});
    Handles.push_back({e->ClippingBoundaryHandle(), 5});
    if (!R2004()) {
        // The header the writer made for the viewport lists the viewport as its owner.
        const uint64_t handle = Entity->Handle();
        TkwDWGCreatedElements& made = Out.CreatedElements();
        uint64_t header = 0;
        for (int32_t i = handle ? made.IndexOf(handle, true) : -1;
             i >= 0 && i < made.Count() && made.GetElement(i).OwnerHandle == handle; ++i)
            if (made.GetElement(i).DWGObjCode == dwgVpEntHdr) header = made.GetElement(i).Handle;
        Handles.push_back({header, 5});
    }
    Handles.push_back({0, 5});
    Handles.push_back({0, 5});
    return true;
}

}  // namespace ravlin
