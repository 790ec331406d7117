// The geometric records: the staging record filled from the pen and the brush, entities made
// from it and placed, closed shapes gathered into fills, and the path records.
#include <algorithm>
#include <array>
#include <cmath>

#include "CAD/base/Arcs.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Vertices.h"
#include "platform/graphics/base/DrawingTools.h"

namespace ravlin {

using namespace platform;

namespace {

// MapColor returns this for a null pen or a colour of none, and it steers the rest: an entity with
// neither a pen colour nor a visible fill is not made outside a path, MakeFill makes nothing from
// it, and a path whose figures all carry it is not stroked.
const TkwColorCAD MetafileNoneColorCAD{acRGBColor, MetafileNoneColor, {}};

// The active kind is tested as well as the number, so a palette index is never taken for no
// colour.
bool IsNoneColor(const TkwColorCAD& c) {
    return c.Active == acRGBColor && c.Color == MetafileNoneColor;
}

// Each axis has its own tolerance of 1e-9 drawing units, since points that coincide in the record
// may differ in the last digits after the mapping: 10 and 10.0000000005 count as one point.
bool SamePoint(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) < 1e-9 && std::fabs(a.Y - b.Y) < 1e-9 &&
           std::fabs(a.Z - b.Z) < 1e-9;
}

// Line types of the pen styles: name and dash parts in device units (negative for gaps).
struct PenLineType {
    const char* Name;
    std::array<double, 6> Parts;
    size_t Count;
};
// Indexed by the pen style's number, so the order is fixed: PS_SOLID 0, PS_DASH 1, PS_DOT 2,
// PS_DASHDOT 3, PS_DASHDOTDOT 4. A new style goes where its number falls.
constexpr std::array<PenLineType, 5> kPenLineTypes = {{
    {"CONTINUOUS", {}, 0},
    {"_DASH", {8, -2}, 2},
    {"_DOT", {2, -2}, 2},
    {"_DASHDOT", {8, -2, 2, -2}, 4},
    {"_DASHDOTDOT", {8, -2, 2, -2, 2, -2}, 6},
}};

// Start and end of an entity made of points, for closing a path's figures.
bool EndPoints(const TkwDXFEntity* e, TFPoint& start, TFPoint& end) {
    // The cast also accepts classes derived from a line; the type check lets only plain lines
    // through.
    if (const auto* line = dynamic_cast<const TkwDXFLine*>(e); line && e->EntType() == ceLine) {
        start = line->Point();
        end = line->Point1();
        return true;
    }
    if (const auto* poly = dynamic_cast<const TkwDXFPolyline*>(e);
        poly && poly->VertexCount() > 0) {
        start = poly->GetVertex(0)->Point();
        end = poly->GetVertex(poly->VertexCount() - 1)->Point();
        // A closed curve has no open ends. The two points are already written by then, so a caller
        // must go by the result and not by the outputs.
        return !poly->Closed();
    }
    if (const auto* spline = dynamic_cast<const TkwDXFSpline*>(e);
        spline && spline->ControlCount() > 0) {
        start = spline->GetControlPoint(0);
        end = spline->GetControlPoint(spline->ControlCount() - 1);
        return !spline->Closed();
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pen, brush and colours

void TkwConvertMetafileToCad::ApplyPen() {
    // Refills the pen half of the staging record and leaves the fill half alone. A fill still
    // pending from the shape before therefore keeps its own colour when the next record begins
    // with its pen.
    const TkwLogPen& pen = SelectedPen();
    FData.Color = MapColor(pen.Color, 1);
    FData.Thickness = 0;
    // The width less one, over 60, is taken as millimetres: 61 gives 1.0. A line weight code of
    // 100 with FKoefPenSize 1 then becomes a thickness of 1 under FUse01MM and of 10 without it.
    // Width 0 keeps thickness 0, which ApplyExportData turns into -2.
    if (pen.Width > 0) {
        const int32_t code = MMToLineWeightCode((pen.Width - 1) / 60.0);
        FData.Thickness = code * FKoefPenSize / 100 * (FUse01MM ? 1 : 10);
    }
    // Any list of dash lengths is shown as the plain dash type; the lengths themselves are not
    // carried over. Style numbers above PS_INSIDEFRAME, such as those with the geometric flag set,
    // fall back to solid.
    if (!pen.Styles.empty())
        SetLineTypeByStyle(PS_DASH);
    else
        SetLineTypeByStyle(pen.Style <= PS_INSIDEFRAME ? pen.Style : PS_SOLID);
}

// PS_NULL and PS_INSIDEFRAME lie past the table's end and take entry 0. A line type the drawing
// already has is used as it stands, so the scale counts only when the type is made here: with
// FKoefScale 0.5 the dash parts 8 and -2 become 4 and -1.
void TkwConvertMetafileToCad::SetLineTypeByStyle(uint32_t style) {
    const PenLineType& type = kPenLineTypes[style < kPenLineTypes.size() ? style : 0];
    FData.Text = type.Name;
    FData.LineType = FConverter->LTypeByName(type.Name);
    if (FData.LineType) return;
    std::array<double, 6> parts{};
    for (size_t i = 0; i < type.Count; ++i) parts[i] = type.Parts[i] * FKoefScale;
    FData.LineType = FConverter->AddStandardLineType(type.Name, false, int32_t(type.Count) - 1,
                                                     std::span(parts).first(type.Count));
}

TkwColorCAD TkwConvertMetafileToCad::MapColor(uint32_t c, uint8_t kind) const {
    // Kinds 1 and 2 follow the pen, so a null pen hides them whatever colour is asked for. Kind 3,
    // the fill, does not depend on the pen.
    if ((kind == 1 || kind == 2) && SelectedPen().Style == PS_NULL) c = MetafileNoneColor;
    // This has to come before the mask: the low 24 bits of the none colour are 0xFFFFFF, so
    // masking first would turn no paint into white.
    if (c == MetafileNoneColor) return MetafileNoneColorCAD;
    c &= 0xFFFFFF;
    // Black and white skip the palette search. With FAlternateBlack on, black becomes colour index
    // 7, which CAD programs show as black or white to contrast with the background.
    if (c == 0)
        return FAlternateBlack ? TkwColorCAD{acIndexColor, 7, {}} : TkwColorCAD{acRGBColor, 0, {}};
    if (c == 0xFFFFFF) return {acRGBColor, 0xFFFFFF, {}};
    return ColorToColorCADPal(c, nullptr);
}

void TkwConvertMetafileToCad::SetFillParams(uint32_t color, uint32_t hatch, bool fillFlag,
                                            uint32_t brushStyle) {
    // The pending fill is made from ColorCAD, HatchStyle and FillStyle of the staging record, so
    // it must go out before the lines below overwrite them for the new shape.
    FlushPendingFill();
    if (FUseBackground)
        color = FParamsDraw.BkColor;
    else
        color = SelectedBrush().Color;
    FData.ColorCAD = MapColor(color, 3);
    FData.RGBColor = color;
    // Hatch numbers count up from horizontal in the same order as the fill styles; a number past
    // the last one is held at the diagonal cross.
    FData.FillStyle = TkwFillStyle(std::min<uint32_t>(fsHorizontal + hatch, fsDiagCross));
    FData.HatchStyle = brushStyle;
    // While a path is open the flag stays as BeginPath set it, so a shape inside the path cannot
    // end the gathering of the path's bounds.
    if (!FBeginPath) FPathFill = fillFlag;
}

// ---------------------------------------------------------------------------------------------
// Entities

template <class T>
TkwDXFEntity* TkwConvertMetafileToCad::MakeEntity(bool fillCheck, bool placeFlag) {
    // A fill counts as visible when it has a colour and, under a transparent background mode, that
    // colour differs from the background's. A shape whose fill fails this test can still be drawn
    // as an outline.
    const bool visibleFill =
        fillCheck && !IsNoneColor(FData.ColorCAD) &&
        !(FParamsDraw.BkMode == TRANSPARENT && FData.RGBColor == FParamsDraw.BkColor);
    // In an open path the entity is made even without a pen, because it may serve as the boundary
    // of a fill. Callers that use the result must expect null here.
    if (!FBeginPath && !placeFlag && !visibleFill && IsNoneColor(FData.Color)) return nullptr;
    T* e = FConverter->MakeObject<T>();
    ApplyExportData(e);
    PlaceEntity(e, placeFlag, visibleFill);
    // Only strokes that went straight into the drawing: path figures and outlines of a pending
    // fill may still be dropped.
    if (FSHXResolver && !(FBeginPath && !placeFlag) && !visibleFill) FSHXResolver->AddEntity(e);
    return e;
}

void TkwConvertMetafileToCad::ApplyExportData(TkwDXFEntity* e) {
    e->SetLineType(FData.LineType);
    // A thickness of practically zero is passed on as -2 in place of a real weight.
    e->SetLineWeight(std::fabs(FData.Thickness) < 1e-9 ? -2.0 : FData.Thickness);
    e->SetColorCAD(FData.Color);
    if (auto* fill = dynamic_cast<TkwCADCurvePolygon*>(e)) {
        // Fills take the brush colour over the pen colour set above, and their shape comes only
        // from the boundary entities, so those must still exist at this point.
        fill->SetColorCAD(FData.ColorCAD);
        TFRect box;
        fill->SetBoundariesFromEntities(FData.Boundary, false, box);
        if (auto* hatch = dynamic_cast<TkwCADHatch*>(e)) hatch->SetFillStyle(FData.FillStyle);
        return;
    }
    if (auto* pointed = dynamic_cast<TkwDXFCustomVertex*>(e)) pointed->SetPoint(FData.Point);
    if (auto* solid = dynamic_cast<TkwDXFSolid*>(e)) {
        solid->SetColorCAD(FData.ColorCAD);
        solid->SetPoint1(FData.Point1);
        solid->SetPoint2(FData.Point2);
        solid->SetPoint3(FData.Point3);
    } else if (auto* line = dynamic_cast<TkwDXFLine*>(e)) {
        line->SetPoint1(FData.Point1);
    } else if (auto* poly = dynamic_cast<TkwDXFPolyline*>(e)) {
        std::vector<TFPoint>& pts = FData.Points;
        // A repeated first point is replaced by the closed flag: A, B, C, A becomes A, B, C
        // closed. The loop also removes several repeats, but never goes below two points.
        while (pts.size() > 2 && SamePoint(pts.back(), pts.front())) {
            pts.pop_back();
            FData.Closed = true;
        }
        for (const TFPoint& p : pts) {
            // The qualified name is needed: inside this class a plain MakeEntity means the member
            // template, which would place the vertex as an entity of its own.
            TkwOwned<TkwDXFVertex> vertex = ravlin::MakeEntity<TkwDXFVertex>();
            vertex->SetPoint(p);
            AddOwnedEntity(poly, std::move(vertex));
        }
        poly->SetClosed(FData.Closed);
    } else if (auto* spline = dynamic_cast<TkwDXFSpline*>(e)) {
        // Bézier runs as a cubic B-spline: inner joints doubled, end knots fourfold.
        const std::vector<TFPoint>& pts = FData.Points;
        const size_t n = pts.size();
        spline->SetDegree(3);
        spline->SetBeginningTangent(FData.Point);
        spline->SetEndingTangent(FData.Point);
        // The knot count before the four end knots. Four points give m = 4: four knots at 0, four
        // at 1, four controls. Seven give m = 8: knots at 0, 1/8 and 1, four of each, and eight
        // controls as the joint is doubled. The controls plus four thus equal the knots. At least
        // one point is required, since with none the unsigned count wraps round; Poly checks for
        // that.
        const size_t m = n + n / 3 - 1;
        for (float u = 0; size_t(spline->KnotCount()) < m; u += 1.0f / float(m))
            for (int i = 0; i < 4; ++i) spline->AddKnot(u);
        for (int i = 0; i < 4; ++i) spline->AddKnot(1.0);
        for (size_t i = 0; i < n; ++i) {
            spline->AddControl(pts[i]);
            if (i != 0 && i + 1 != n && i % 3 == 0) spline->AddControl(pts[i]);
        }
        // Runs that are not 3k + 1 points long leave fewer controls than the knots call for; the
        // last point is repeated to make up the number. Five points give 12 knots and 6 controls,
        // so two are added.
        while (n > 0 && spline->ControlCount() + 4 < spline->KnotCount())
            spline->AddControl(pts[n - 1]);
    } else if (auto* circle = dynamic_cast<TkwDXFCircle*>(e)) {
        circle->SetRadius(FData.Radius);
        if (auto* arc = dynamic_cast<TkwDXFArc*>(e)) {
            arc->SetStartAngle(FData.StartAngle);
            arc->SetEndAngle(FData.EndAngle);
        }
        if (auto* ellipse = dynamic_cast<TkwDXFEllipse*>(e)) {
            ellipse->SetRatio(FData.Ratio);
            ellipse->SetRadPt(FData.Point1);
        }
    }
}

// Decides who holds the entity next: an open path's figure list, the pending fill group, or the
// drawing. With placeFlag set, nothing is flushed and the path is bypassed. That lets several
// parts gather into one group, and keeps FlushPendingFill from calling itself when it places the
// fill it makes.
void TkwConvertMetafileToCad::PlaceEntity(TkwDXFEntity* e, bool placeFlag, bool visibleFill) {
    if (!placeFlag) FlushPendingFill();
    if (FBeginPath && !placeFlag) {
        FListFiguresInPath.push_back(e);
    } else if (visibleFill) {
        FListEnts.push_back(e);
    } else {
        AddToDrawing(e);
    }
    FConverter->Loads(e);
    UnionRectWithBox(FEntitiesBox, e->Box());
    // Any placement empties the staged points, including that of a flushed fill. Points must
    // therefore be gathered after SetFillParams, or the flush inside it would wipe them.
    FData.Points.clear();
}

void TkwConvertMetafileToCad::AddToDrawing(TkwDXFEntity* e) {
    e->SetLayer(FLayer);
    TkwDXFEntity* block = TargetBlock();
    // A fill under a combining clip comes after what its clip's owner holds.
    const uint32_t mode = CurClipMode();
    // Mode 5, RGN_COPY, does not combine with the owner and is left out. Colour index 7, which
    // MapColor gives black under FAlternateBlack, does not cause a move either.
    if (dynamic_cast<TkwCADCurvePolygon*>(e) && FClipRgn.FIsClipping && FClipRgn.FClip &&
        FClipRgn.FClip->FOwner && mode >= 1 && mode <= 4 && !IsNoneColor(FData.ColorCAD) &&
        !(FData.ColorCAD.Active == acIndexColor && FData.ColorCAD.Color == 7))
        MoveToTop(FClipRgn.FClip);
    block->AddEntity(e);
}

void TkwConvertMetafileToCad::FlushPendingFill() {
    if (FListEnts.empty()) return;
    std::vector<TkwDXFEntity*> group;
    // The group is taken out of the member first, so nothing called from here can find the same
    // entities pending a second time.
    group.swap(FListEnts);
    // Groups with fewer than eight counted points are not tried as glyphs; a plain rectangle, with
    // its four corners, goes straight to the fill.
    if (FParamsPath.PointCount >= 8 && TextFromGlyphPath(group)) return DropAll(group);
    // The outlines are kept only if one of them would show against the fill. A red border on a
    // blue fill stays; a border in the fill's own colour, or without a pen, is dropped with its
    // whole group.
    const bool outlined = std::any_of(group.begin(), group.end(), [&](TkwDXFEntity* e) {
        return !IsNoneColor(e->ColorCAD()) && !IsEqualColorCAD(e->ColorCAD(), FData.ColorCAD);
    });
    // The fill reads its boundary from the group and enters the drawing before the outlines, so it
    // has to be made before they are dropped and it lies beneath those that stay.
    MakeFill(group);
    if (!outlined) return DropAll(group);
    for (TkwDXFEntity* e : group) {
        AddToDrawing(e);
    }
}

void TkwConvertMetafileToCad::MakeFill(const std::vector<TkwDXFEntity*>& list) {
    if (!FFillingEntity || list.empty() || IsNoneColor(FData.ColorCAD)) return;
    FData.Boundary = list;
    // Brush styles other than solid and hatched make no entity. The placement flag sends the fill
    // to the drawing even while a path is open.
    if (FData.HatchStyle == BS_SOLID)
        MakeEntity<TkwCADCurvePolygon>(false, true);
    else if (FData.HatchStyle == BS_HATCHED)
        MakeEntity<TkwCADHatch>(false, true);
    // The list holds bare pointers to entities the caller may drop next, so none may stay in the
    // staging record.
    FData.Boundary.clear();
}

void TkwConvertMetafileToCad::Drop(TkwDXFEntity* e) {
    if (e) FConverter->DropObject(e);
}

void TkwConvertMetafileToCad::DropAll(std::vector<TkwDXFEntity*>& list) {
    for (TkwDXFEntity* e : list) Drop(e);
    list.clear();
}

// ---------------------------------------------------------------------------------------------
// Shape records

void TkwConvertMetafileToCad::Poly(const EmfRecord& r) {
    const EmfPoly poly = ReadEmfPoly(r);
    ApplyPen();
    const bool fromPosition = r.Type == EMR_POLYBEZIERTO || r.Type == EMR_POLYLINETO ||
                              r.Type == EMR_POLYBEZIERTO16 || r.Type == EMR_POLYLINETO16;
    const bool polygon = r.Type == EMR_POLYGON || r.Type == EMR_POLYGON16;
    // Before the points are gathered: the fill it flushes is made from the staging record.
    if (polygon) SetFillParams(FParamsDraw.BkColor, 0, true, 0);
    FData.Points.clear();
    // The "to" records start at the current position, which is moved only after it has been
    // mapped. It is kept in logical units, so a later change of the mapping still applies to it.
    if (fromPosition) FData.Points.push_back(MapPoint(FPenPos));
    for (const platform::TPoint& p : poly.Points) FData.Points.push_back(MapPoint(p));
    if (fromPosition && !poly.Points.empty()) FPenPos = poly.Points.back();
    switch (r.Type) {
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16:
            // The spline takes this point as both of its end tangents; without the reset it would
            // pick up a point left by an earlier record.
            FData.Point = {};
            if (!FData.Points.empty()) MakeEntity<TkwDXFSpline>(false, false);
            break;
        case EMR_POLYGON:
        case EMR_POLYGON16:
            MakePolyline(true, true, false);
            break;
        default:
            MakePolyline(false, false, false);
    }
    FData.Points.clear();
    // Outside a path this ends the counting of points for the glyph check; inside one it leaves
    // the flag on.
    FPathFill = FBeginPath;
}

void TkwConvertMetafileToCad::MakePolyline(bool closed, bool fill, bool placeFlag) {
    // Fewer than two points make no entity, which also covers empty parts of a polypolygon.
    if (FData.Points.size() < 2) return;
    FData.Closed = closed;
    MakeEntity<TkwDXFLWPolyline>(fill, placeFlag);
}

void TkwConvertMetafileToCad::PolyPoly(const EmfRecord& r) {
    const EmfPolyPoly poly = ReadEmfPolyPoly(r);
    const bool polygon = r.Type == EMR_POLYPOLYGON || r.Type == EMR_POLYPOLYGON16;
    ApplyPen();
    if (polygon) SetFillParams(FParamsDraw.BkColor, 0, true, 0);
    // Outside a path the parts do not flush each other: a polypolygon is one fill with holes.
    size_t at = 0;
    // One index runs through all the parts: counts of 4 and 4 take points 0 to 3 and then 4 to 7.
    // The check against the size stops a count that claims more points than the record holds.
    for (const int32_t count : poly.Counts) {
        FData.Points.clear();
        for (int32_t i = 0; i < count && at < poly.Points.size(); ++i)
            FData.Points.push_back(MapPoint(poly.Points[at++]));
        const bool closed = polygon && FData.Points.size() > 2 &&
                            SamePoint(FData.Points.front(), FData.Points.back());
        MakePolyline(closed, polygon, !FBeginPath);
    }
    FData.Points.clear();
    FPathFill = FBeginPath;
}

void TkwConvertMetafileToCad::LineTo(platform::TPoint p) {
    ApplyPen();
    FData.Point = MapPoint(FPenPos);
    FData.Point1 = MapPoint(p);
    // The position moves even when the line has no length and is not made, so the next record
    // still starts in the right place.
    FPenPos = p;
    if (!SamePoint(FData.Point, FData.Point1)) MakeEntity<TkwDXFLine>(false, false);
}

void TkwConvertMetafileToCad::Pixel(const EmfPixel& r) {
    ApplyPen();
    FData.Point = MapPoint(r.Point);
    MakeEntity<TkwDXFPoint>(false, false);
}

// Rectangles and ellipses turn with the world transform: all four corners are mapped, and an
// ellipse's axes are the mapped half sides.
void TkwConvertMetafileToCad::Rectangle(const platform::TRect& box) {
    ApplyPen();
    SetFillParams(FParamsDraw.BkColor, 0, true, 0);
    FData.Points = {MapPoint(box.Left, box.Top), MapPoint(box.Right, box.Top),
                    MapPoint(box.Right, box.Bottom), MapPoint(box.Left, box.Bottom)};
    MakePolyline(true, true, false);
    FPathFill = FBeginPath;
}

void TkwConvertMetafileToCad::Ellipse(const platform::TRect& box) {
    ApplyPen();
    SetFillParams(FParamsDraw.BkColor, 0, true, 0);
    FData.Point = MapPoint((double(box.Left) + box.Right) / 2, (double(box.Top) + box.Bottom) / 2);
    const TFPoint h = MapVector((double(box.Right) - box.Left) / 2, 0);
    const TFPoint v = MapVector(0, (double(box.Bottom) - box.Top) / 2);
    const double a = std::hypot(h.X, h.Y), b = std::hypot(v.X, v.Y);
    // Only exactly equal half axes make a circle, and so the division below never has a zero
    // divisor. A box of 40 by 20 at scale 1 gives half axes 20 and 10: the horizontal one is the
    // major axis, with ratio 0.5 and radius 20.
    if (a == b) {
        FData.Radius = a;
        MakeEntity<TkwDXFCircle>(true, false);
        return;
    }
    FData.Point1 = b >= a ? v : h;
    FData.Ratio = std::min(a, b) / std::max(a, b);
    FData.Radius = std::max(a, b);
    FData.StartAngle = 0;
    FData.EndAngle = 360;
    MakeEntity<TkwDXFEllipse>(true, false);
}

// The circle or ellipse of an arc record's box: centre, axes and whether it is a circle.
void TkwConvertMetafileToCad::EllipseFromBox(const platform::TRect& box) {
    TFRect mapped = EmptyFRect();
    for (const platform::TPoint p :
         {platform::TPoint{box.Left, box.Top}, platform::TPoint{box.Right, box.Top},
          platform::TPoint{box.Right, box.Bottom}, platform::TPoint{box.Left, box.Bottom}})
        ExpandFRectXY(mapped, MapPoint(p));
    FData.Point = {(mapped.Left + mapped.Right) / 2, (mapped.Top + mapped.Bottom) / 2, 0};
    const TFPoint h = MapVector(std::abs(double(box.Right) - box.Left) / 2, 0);
    const TFPoint v = MapVector(0, std::abs(double(box.Bottom) - box.Top) / 2);
    const double a = std::hypot(h.X, h.Y), b = std::hypot(v.X, v.Y);
    // Half axes within one drawing unit of each other count as a circle with the horizontal one as
    // radius: 50 and 49.5 give radius 50, while 50 and 25 give an ellipse of ratio 0.5.
    FData.SelfType = std::fabs(a - b) <= 1.0 ? 0 : 2;
    if (FData.SelfType == 0) {
        FData.Radius = a;
    } else {
        FData.Point1 = a > b ? h : v;
        FData.Radius = std::max(a, b);
        FData.Ratio = std::min(a, b) / std::max(a, b);
    }
    FData.StartAngle = 0;
    FData.EndAngle = 360;
}

// Arcs run counter-clockwise in the drawing: an arc drawn clockwise on the page, or
// counter-clockwise under a mapping that does not mirror the page's y-down axis, goes from its
// end to its start.
bool TkwConvertMetafileToCad::MakeArc(const EmfArc& r, bool fillCheck, bool placeFlag) {
    // A box without width or height has no curve. The false result keeps a pie from drawing radii
    // to a centre that was never worked out.
    if (r.Box.Right == r.Box.Left || r.Box.Bottom == r.Box.Top) return false;
    EllipseFromBox(r.Box);
    // Equal start and end points mean the whole curve; the angles then stay at the 0 and 360 set
    // by EllipseFromBox.
    const bool full = r.Start == r.End;
    TFPoint s = MapPoint(r.Start), e = MapPoint(r.End);
    if ((FParamsDraw.ArcDirection == AD_CLOCKWISE) == Mirrors()) std::swap(s, e);
    const TFPoint& c = FData.Point;
    if (FData.SelfType == 0) {
        if (!full) {
            FData.SelfType = 1;
            // The record's points only give directions from the centre and need not lie on the
            // curve. A point straight above the centre in the drawing gives 90 degrees.
            FData.StartAngle = std::atan2(s.Y - c.Y, s.X - c.X) * 180 / M_PI;
            FData.EndAngle = std::atan2(e.Y - c.Y, e.X - c.X) * 180 / M_PI;
        }
        if (full)
            MakeEntity<TkwDXFCircle>(fillCheck, placeFlag);
        else
            MakeEntity<TkwDXFArc>(fillCheck, placeFlag);
        return true;
    }
    if (!full) {
        FData.StartAngle = GetEllipseParamAngle(c, FData.Point1, s, true, FData.Ratio);
        FData.EndAngle = GetEllipseParamAngle(c, FData.Point1, e, true, FData.Ratio);
    }
    MakeEntity<TkwDXFEllipse>(fillCheck, placeFlag);
    return true;
}

void TkwConvertMetafileToCad::ArcRecord(uint32_t type, const EmfArc& r) {
    ApplyPen();
    if (type == EMR_CHORD) {
        SetFillParams(FParamsDraw.BkColor, 0, true, 0);
        FData.Points = {MapPoint(r.Start), MapPoint(r.End)};
        MakePolyline(true, true, false);
        FPathFill = FBeginPath;
        return;
    }
    if (type != EMR_PIE) {
        MakeArc(r, false, false);
        // The current position ends where the arc is drawn to.
        if (type == EMR_ARCTO) FPenPos = r.End;
        return;
    }
    // A pie: the curve and its two radii as one fill group in the background colour.
    FlushPendingFill();
    SetFillParams(FParamsDraw.BkColor, 0, true, 0);
    if (!MakeArc(r, true, true)) return;
    // Copied because the loop reuses Point and Point1 for the radii, overwriting the centre and
    // the major axis.
    const TFPoint c = FData.Point, axis = FData.Point1;
    const bool ellipse = FData.SelfType == 2;
    const double radius = FData.Radius, ratio = FData.Ratio;
    for (const double angle : {FData.StartAngle, FData.EndAngle}) {
        const double t = angle * M_PI / 180;
        FData.Point = c;
        if (ellipse) {
            // The point at a parameter angle: along the major axis and across it.
            FData.Point1 = {c.X + axis.X * std::cos(t) - axis.Y * ratio * std::sin(t),
                            c.Y + axis.Y * std::cos(t) + axis.X * ratio * std::sin(t), 0};
        } else {
            FData.Point1 = {c.X + radius * std::cos(t), c.Y + radius * std::sin(t), 0};
        }
        MakeEntity<TkwDXFLine>(true, true);
    }
    FData.ColorCAD = MapColor(FParamsDraw.BkColor, 3);
    FlushPendingFill();
}

void TkwConvertMetafileToCad::AngleArc(const EmfAngleArc& r) {
    ApplyPen();
    FData.Point = MapPoint(r.Center);
    FData.Radius = r.Radius * FKoefScale;
    double start = r.StartAngle, end = r.StartAngle + r.SweepAngle;
    // The drawing's arcs run counter-clockwise, so a negative sweep is entered from its far end:
    // start 90 with sweep -60 becomes an arc from 30 to 90.
    if (r.SweepAngle < 0) std::swap(start, end);
    FData.StartAngle = start;
    FData.EndAngle = end;
    MakeEntity<TkwDXFArc>(false, false);
    // The position uses the record's own angles, not the swapped ones, to land where the pen
    // stops. Y is subtracted as the page's axis points down: centre (0, 0), radius 100 and a final
    // angle of 30 degrees give (87, -50).
    const double t = (r.StartAngle + r.SweepAngle) * M_PI / 180;
    FPenPos = {int32_t(std::lround(r.Center.X + r.Radius * std::cos(t))),
               int32_t(std::lround(r.Center.Y - r.Radius * std::sin(t)))};
}

// ---------------------------------------------------------------------------------------------
// Paths

void TkwConvertMetafileToCad::FreeUnkeptFigures() {
    // Figures not handed to the drawing are dropped here. FHatchInPath repeats pointers from the
    // figure list, so it is only cleared; dropping its entries too would release them twice.
    if (!FDrawedPath) DropAll(FListFiguresInPath);
    FListFiguresInPath.clear();
    FHatchInPath.clear();
    FIndexFirstFigure = 0;
    FDrawedPath = false;
}

void TkwConvertMetafileToCad::BeginPath() {
    // A path begun before and never finished is discarded, so its figures cannot mix with the new
    // ones.
    FreeUnkeptFigures();
    ResetPathBounds();
    FPathFill = true;
    FBeginPath = true;
}

void TkwConvertMetafileToCad::CloseFigure() {
    // The current figure is everything from FIndexFirstFigure to the end of the list; with nothing
    // added since the last close there is nothing to do.
    if (FListFiguresInPath.size() <= FIndexFirstFigure) return;
    const size_t first = FIndexFirstFigure;
    if (FListFiguresInPath.size() - first == 1) {
        TkwDXFEntity* only = FListFiguresInPath.back();
        if (auto* poly = dynamic_cast<TkwCADBasePolyline*>(only)) poly->SetClosed(true);
    } else {
        bool haveStart = false, haveEnd = false;
        TFPoint start, end, s, e;
        for (size_t i = first; i < FListFiguresInPath.size(); ++i) {
            if (!EndPoints(FListFiguresInPath[i], s, e)) continue;
            if (!haveStart) start = s, haveStart = true;
            end = e, haveEnd = true;
        }
        // Lines (0,0)-(10,0) and (10,0)-(10,5) get a third from (10,5) back to (0,0). While the
        // path is open, PlaceEntity appends it to the same list, so the loop below gathers it with
        // its figure.
        if (haveStart && haveEnd && !SamePoint(start, end)) {
            FData.Point = end;
            FData.Point1 = start;
            MakeEntity<TkwDXFLine>(false, false);
        }
    }
    for (size_t i = first; i < FListFiguresInPath.size(); ++i)
        FHatchInPath.push_back(FListFiguresInPath[i]);
    FIndexFirstFigure = FListFiguresInPath.size();
}

void TkwConvertMetafileToCad::EndPathRecord(uint32_t type) {
    const bool fill = type != EMR_STROKEPATH, stroke = type != EMR_FILLPATH;
    const EmfLogBrush& brush = SelectedBrush();
    SetFillParams(brush.Color, brush.Hatch, false, brush.Style);
    std::vector<TkwDXFEntity*> boundary;
    // Mode 1, alternate, fills the closed figures only, and closes everything as one figure if
    // none was closed. Mode 2, winding, takes all figures. After a closed square and a loose line,
    // mode 1 fills from the square and mode 2 from both. Any other mode leaves the boundary empty
    // and makes no fill.
    if (FParamsDraw.PolyFillMode == 1) {
        if (FHatchInPath.empty() && !FListFiguresInPath.empty() && fill) CloseFigure();
        boundary = FHatchInPath;
    } else if (FParamsDraw.PolyFillMode == 2) {
        boundary = FListFiguresInPath;
    }
    // Tried for strokes as well as fills. A text that is made stands for the whole path, so
    // neither the fill nor the strokes follow.
    const bool glyphs = !boundary.empty() && TextFromGlyphPath(boundary);
    if (fill && !boundary.empty() && !glyphs) MakeFill(boundary);
    const bool drawn = std::any_of(FListFiguresInPath.begin(), FListFiguresInPath.end(),
                                   [](TkwDXFEntity* e) { return !IsNoneColor(e->ColorCAD()); });
    // One figure with a pen colour is enough to add them all. This comes after the fill, so that
    // the strokes lie above it.
    if (stroke && drawn && !glyphs) {
        for (TkwDXFEntity* e : FListFiguresInPath) {
            AddToDrawing(e);
        }
        // The drawing holds the figures from here on; without this flag the cleanup below would
        // drop them.
        FDrawedPath = true;
    }
    FreeUnkeptFigures();
    FPathFill = false;
    ResetPathBounds();
}

void TkwConvertMetafileToCad::AbortPath() {
    // An abandoned path leaves nothing in the drawing: its figures were only listed, and they are
    // dropped here.
    FreeUnkeptFigures();
    FPathFill = false;
    ResetPathBounds();
}

void TkwConvertMetafileToCad::ResetPathBounds() {
    FParamsPath = {};
}

}  // namespace ravlin
