// The object snap grid during a drawing pass, the pass that fills it alone, and the pick-only
// pass that follows when the pick bitmap runs out of colours.
#include <cmath>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/FlatEntities.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Solids.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/Viewport.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

// Degrees in [0, 360).
double SnapNormalAngle(double a) {
    // fmod keeps the sign of its first argument, so -90 stays -90 here and the next line lifts it
    // to 270.
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// Whether the angle lies on the arc running counter-clockwise from start to end.
bool SnapAngleOnArc(double angle, double start, double end) {
    angle = SnapNormalAngle(angle);
    start = SnapNormalAngle(start);
    end = SnapNormalAngle(end);
    // A start above the end means that the arc crosses 0 degrees: from 300 to 60, the angle 0
    // passes by the second test and 90 fails both. A sweep of 0 to 360 normalises to 0 to 0 and
    // would accept angle 0 alone, so callers must handle full curves before asking.
    return start <= end ? (angle >= start && angle <= end) : (angle >= start || angle <= end);
}

// A curve keeps its centre and axes in the object coordinate system of its extrusion.
TFPoint SnapCurveToWorld(const TkwDXFPenLine& ACurve, TFPoint APoint) {
    if (ACurve.HasExtrusion()) OCSPointToWorld(APoint, ACurve.Extrusion());
    return APoint;
}

// Whether the plane of the curve lies parallel to the view: only then are its points at 0, 90,
// 180 and 270 degrees the extremes of what is seen.
bool SnapPlaneFacesView(const TkwDXFPenLine& ACurve, const TFMatrix& AMatrix) {
    for (const TFPoint& axis : {TFPoint{1, 0, 0}, TFPoint{0, 1, 0}}) {
        TFPoint v = axis;
        if (ACurve.HasExtrusion()) OCSPointToWorld(v, ACurve.Extrusion());
        v = TransformVector(v, AMatrix);
        const double across = std::hypot(v.X, v.Y);
        // The depth of each in-plane axis is measured against its length across the view, so the
        // test does not depend on the zoom. The test for 0 rejects an axis seen end-on, and also
        // one that the matrix shrinks to nothing, which the comparison 0 > 0 would let through.
        if (across == 0 || std::fabs(v.Z) > 1e-9 * across) return false;
    }
    return true;
}

}  // namespace

// ----- the image's grid

void TkwCADImage::AddSnapPoint(const TFPoint& APoint, const TPoint& ADevicePoint,
                               TObjectSnapMode AMode) {
    // A mode outside the mask leaves no record and does not move FSnapLastPoint either.
    if (!FObjectSnapMask.Contains(AMode)) return;
    // Kept before the cell test, so the point is remembered even when it falls outside the grid.
    FSnapLastPoint = APoint;
    if (!FSnapMatrix->IsCellValid(ADevicePoint.X, ADevicePoint.Y)) return;
    // The record is requested only after both tests, so a rejected point does not take one from
    // the grid.
    TSnapData* data = FSnapMatrix->CreateNewData();
    *data = {};
    data->Entity = FSnapEntity;
    data->SnapMode = TObjectSnapState{AMode};
    data->SnapType = AMode;
    data->Insert = FDraw.Insert;
    const TkwDXFConverter* converter = Converter();
    data->CADPoint = converter ? TransformFPoint(APoint, converter->Transform3D()) : APoint;
    data->CADPointInUCS = data->CADPoint;
    FSnapMatrix->SetCell(ADevicePoint.X, ADevicePoint.Y, data);
}

void TkwCADImage::SetObjectSnapMask(TObjectSnapState AValue) {
    // The mask is stored first because SnapOnlyIterate reads it. Records collected under the old
    // mask are then dropped, and the walk fills the grid again without drawing, provided that
    // snapping is on, the iteration is ready and a pass exists.
    FObjectSnapMask = AValue;
    FSnapMatrix->Clear();
    FSnapMatrix->Resize(FVisibleArea.X, FVisibleArea.Y);
    if (!SnapDisabled() && FSnapIterationReady && FPass) FPass->SnapOnlyIterate();
}

// ----- the pass

void TkwDrawingPass::ClearPickAndSnap(const Canvas& ACanvas) {
    const TPoint visible = FImage.VisibleArea();
    const platform::TSize device = ACanvas.DeviceSize();
    // Each axis falls back to the device size on its own when the visible area gives it no
    // positive length.
    const int32_t width = visible.X > 0 ? visible.X : device.cx;
    const int32_t height = visible.Y > 0 ? visible.Y : device.cy;
    // The right and bottom edges must reach the full size: at a width of 800, a Right of 800
    // counts as the whole area and 799 does not.
    const bool wholeArea = FDrawRect.Left <= 0 && FDrawRect.Top <= 0 &&
                           FDrawRect.Right > width - 1 && FDrawRect.Bottom > height - 1;
    bool pickWhole = false;
    // With picking off the bitmap keeps what the last picking pass drew.
    TkwSelectionMatrix* pick = FImage.FSelectionMatrix.get();
    if (pick && FImage.SelectionMode() != smDisabled) {
        pick->SetSize(width, height);
        // An overflowed bitmap is cleared whole even when only a part is redrawn; pickWhole then
        // empties the snap grid as well, unless the grid has just been resized.
        if (wholeArea || pick->IsOverflow()) {
            pick->ClearFull();
            pickWhole = true;
        } else {
            pick->ClearRect(FDrawRect);
        }
    }
    TkwSnapMatrix& snap = FImage.SnapMatrix();
    // Without snapping nothing reads the grid, and a pass over a large device (an export to a
    // metafile) would size it a pointer a pixel: it shrinks to its one cell instead.
    if (FImage.SnapDisabled()) {
        if (snap.ColsCount() != 1 || snap.RowsCount() != 1) snap.Resize(1, 1);
        snap.Clear();
        return;
    }
    const bool resized = snap.ColsCount() != width || snap.RowsCount() != height;
    if (resized) snap.Resize(width, height);
    // A pass over the whole area empties the grid also without a pick bitmap, or its records
    // would pile up pass after pass.
    if ((pickWhole || wholeArea) && !resized)
        snap.Clear();
    else
        snap.ClearRect(FDrawRect);
}

void TkwDrawingPass::ClearPickForFrame(const Canvas& ACanvas, const platform::TRect& AFrameRect) {
    // ClearPickAndSnap takes its area from FDrawRect, so the frame must be stored first. It
    // remains the draw rectangle after the call.
    FDrawRect = AFrameRect;
    ClearPickAndSnap(ACanvas);
}

// Walks the layout again with the canvas taken away, so that the walk serves the pick bitmap
// alone. FPick and FPickCanvas must be set, as both are used unchecked. The mode, the snap mask
// and the canvas are changed for the walk, and the destructor of restore puts them back even when
// an exception ends it.
void TkwDrawingPass::RunPickOnlyPass() {
    const TkwSelectionMode mode = FImage.FSelectionMode;
    const TObjectSnapState mask = FImage.FObjectSnapMask;
    Canvas* canvas = FCanvas;
    struct Restore {
        TkwDrawingPass& pass;
        TkwSelectionMode mode;
        TObjectSnapState mask;
        Canvas* canvas;
        ~Restore() {
            pass.FImage.FSelectionMode = mode;
            pass.FImage.FObjectSnapMask = mask;
            pass.FCanvas = canvas;
            // The pens hold a canvas pointer of their own, which has to change together with that
            // of the pass, both here and when it is cleared below.
            pass.Pens.FCanvas = canvas;
        }
    } restore{*this, mode, mask, canvas};
    FImage.FSelectionMode = smMatrixOnly;
    FImage.FObjectSnapMask.Include(osDisabled);
    FPick->ClearFull();
    FPickPending = nullptr;
    FCanvas = nullptr;
    Pens.FCanvas = nullptr;
    // ClearFull has also wiped what lay outside the part being drawn, so the walk must cover the
    // whole bitmap, and the clip region is lifted for the same reason. The draw rectangle is not
    // among the values that restore puts back.
    FDrawRect = {0, 0, FPick->Bitmap().Width(), FPick->Bitmap().Height()};
    FPickCanvas->SelectClipRegion(nullptr);
    ResetRegionStack();
    Inserts.Reset();
    IterateLayout();
}

// Collects snap points by walking the current layout with no canvas and no pick bitmap.
// SetObjectSnapMask calls it once the grid has been emptied for a new mask. Without a current
// layout or a converter it returns before changing anything.
void TkwDrawingPass::SnapOnlyIterate() {
    auto* layout = dynamic_cast<TkwDXFLayout*>(FImage.CurrentLayout());
    TkwDXFConverter* converter = FImage.Converter();
    if (!layout || !converter) return;
    const TObjectSnapState mask = FImage.FObjectSnapMask;
    struct Restore {
        TkwDrawingPass& pass;
        TkwDXFConverter* converter;
        bool autoInsert;
        // Runs on every way out of the walk, exceptions included. The converter was handed a
        // pointer to the parameters of this pass, so it must be taken back before the pass can go
        // away.
        ~Restore() {
            pass.FImage.FSnapOnlyIterate = false;
            converter->AutoInsert = autoInsert;
            converter->SetParams(nullptr);
            pass.Inserts.Reset();
            pass.ResetRegionStack();
            pass.FLayersHeld = false;
        }
    } restore{*this, converter, converter->AutoInsert};
    FImage.FSnapOnlyIterate = true;
    // Whatever the last pass drew on may be gone: nothing of this walk goes to a canvas.
    FCanvas = nullptr;
    Pens.FCanvas = nullptr;
    FPick = nullptr;
    FPickCanvas = nullptr;
    FPickPending = nullptr;
    // AutoInsert is on for this walk only when the mask holds every mode of the list; a single
    // missing one turns it off, whatever the converter had before.
    bool all = true;
    for (TObjectSnapMode m :
         {osInsert, osEndPt, osCenter, osNode, osMiddle, osNearest, osIntersection})
        all = all && mask.Contains(m);
    converter->AutoInsert = all;
    converter->SetParams(&Params());
    ResetRegionStack();
    Inserts.Reset();
    ForgetLayers();
    layout->Iterate(
        converter, [this](TkwDXFEntity* e) { return DoDrawEntity(e); },
        [](TkwDXFEntity*) { return 0; });
}

// Handles one entity of a walk that collects snap points only. The checks run from cheap to
// costly: kind, filter, box, visibility and size. The result is 1 only for an insert with a block,
// or for a dimension with a block while dimensions are visible.
int32_t TkwDrawingPass::SnapOnlyEntity(TkwDXFEntity* AEntity) {
    // Bits above the low seven are dropped for comparing kinds, while the filter below receives
    // the unmasked value.
    const TkwCADEntities kind = static_cast<TkwCADEntities>(AEntity->EntType() & 0x7F);
    if (kind == ceViewport || kind == ceXRef) return 0;
    if (!PassesKindFilter(AEntity, AEntity->EntType())) return 0;
    // Must come before BoxIsInView, which is given no entity and so depends on what the measuring
    // left behind. The result is needed again by ShrinksToPixel.
    const bool measured = MeasureEntity(AEntity);
    if (!BoxIsInView() || !IsEntityShown(AEntity)) return 0;
    // What the drawing shows as one pixel has no snap points, but a point keeps its own.
    if (ShrinksToPixel(AEntity, measured)) {
        if (kind == cePoint) CollectSnapPoints(AEntity);
        return 0;
    }
    CollectSnapPoints(AEntity);
    switch (NestingOf(kind)) {
        case TNesting::Insert:
            return AEntity->InsertBlock() ? 1 : 0;
        case TNesting::Dimension:
            // With dimensions switched off, the dimension has still had its own points collected
            // above; only its block is refused.
            return FImage.DimensionsVisible() && AEntity->InsertBlock() ? 1 : 0;
        default:
            return 0;
    }
}

// Offers the characteristic points of one entity according to its kind. The entity is stored in
// FSnapEntity first, because AddSnapPoint copies it from there into each record instead of
// receiving it as an argument. The casts are checked, so an entity whose class does not fit its
// kind gives no points.
void TkwDrawingPass::CollectSnapPointsOf(TkwDXFEntity* AEntity) {
    FImage.FSnapEntity = AEntity;
    const TObjectSnapState mask = FImage.FObjectSnapMask;
    auto add = [this](const TFPoint& p, TObjectSnapMode mode) { FImage.AddSnapPointAt(p, mode); };
    auto addAll = [&](const TFPointList& points, TObjectSnapMode mode) {
        for (int32_t i = 0; i < points.Count(); ++i) add(points[i], mode);
    };
    // Quadrants in the curve's own plane, at the angles (degrees) that lie on the arc; APlace
    // takes a point of that plane to where it is drawn.
    auto addQuadrants = [&](const TkwDXFPenLine& curve, const TFPoint& c, const TFPoint& major,
                            const TFPoint& minor, double start, double end, bool full,
                            const auto& place) {
        if (!mask.Contains(osQuadrant) || !SnapPlaneFacesView(curve, Params().Matrix)) return;
        for (int32_t q = 0; q < 4; ++q) {
            const double a = 90.0 * q;
            if (!full && !SnapAngleOnArc(a, start, end)) continue;
            // The cosine and sine of the four angles are written out, as computed ones would be
            // off by rounding. For q = 1 they are 0 and 1, which gives the centre plus the minor
            // axis.
            const double cs = q == 0 ? 1 : q == 2 ? -1 : 0, sn = q == 1 ? 1 : q == 3 ? -1 : 0;
            add(place(TFPoint{c.X + cs * major.X + sn * minor.X, c.Y + cs * major.Y + sn * minor.Y,
                              c.Z + cs * major.Z + sn * minor.Z}),
                osQuadrant);
        }
    };
    const auto kind = static_cast<TkwCADEntities>(AEntity->EntType() & 0x7F);
    switch (kind) {
        case cePoint:
            if (auto* point = dynamic_cast<TkwDXFPoint*>(AEntity)) add(point->Point(), osEndPt);
            break;
        case ceLine:
            if (auto* line = dynamic_cast<TkwDXFLine*>(AEntity)) {
                add(line->Point(), osEndPt);
                add(line->Point1(), osEndPt);
            }
            break;
        case ceSolid:
        case ceTrace:
        case ce3dFace:
            if (auto* solid = dynamic_cast<TkwDXFSolid*>(AEntity)) {
                // The four corners are offered without comparing them, so a face whose last two
                // corners coincide offers that point twice.
                for (const TFPoint& p :
                     {solid->Point(), solid->Point1(), solid->Point2(), solid->Point3()})
                    add(p, osEndPt);
            }
            break;
        case ceCircle:
        case ceArc:
            if (auto* circle = dynamic_cast<TkwDXFCircle*>(AEntity)) {
                const auto place = [circle](const TFPoint& p) {
                    return SnapCurveToWorld(*circle, p);
                };
                const double r = circle->Radius();
                add(place(circle->Point()), osCenter);
                auto* arc = dynamic_cast<TkwDXFArc*>(AEntity);
                // An entity of the arc kind that is not a TkwDXFArc counts as a full circle. This
                // also guards the uses of arc below, which are reached only when full is false.
                const bool full = kind == ceCircle || !arc;
                addQuadrants(*circle, circle->Point(), {r, 0, 0}, {0, r, 0},
                             full ? 0 : arc->StartAngle(), full ? 360 : arc->EndAngle(), full,
                             place);
                if (!full) {
                    // Added as they come, without place, unlike the centre and the quadrants.
                    add(arc->StartPoint(), osEndPt);
                    add(arc->EndPoint(), osEndPt);
                }
            }
            break;
        case ceEllipse:
            if (auto* ellipse = dynamic_cast<TkwDXFEllipse*>(AEntity)) {
                const auto place = [ellipse](const TFPoint& p) {
                    return SnapCurveToWorld(*ellipse, p);
                };
                const TFPoint c = ellipse->Point();
                add(place(c), osCenter);
                // The sweep is compared in absolute value and with a tolerance, so 0 to 360, 90 to
                // 450 and 360 to 0 are all full. A full ellipse gets no end points.
                const bool full = std::fabs(std::fabs(ellipse->EndAngle() - ellipse->StartAngle()) -
                                            360.0) <= 1e-6;
                const TFPointList& points = ellipse->PolyPoints();
                // The ends are read from the first and last point of the curve's point list
                // instead of being computed from the angles, so an empty list gives none.
                if (!full && points.Count() > 0) {
                    add(points[0], osEndPt);
                    add(points[points.Count() - 1], osEndPt);
                }
                // The angles of an elliptic arc are parameters: 0 and 180 degrees are the ends
                // of the major axis, 90 and 270 those of the minor one.
                const TFPoint major = ellipse->RadPt();
                // This is the major axis turned by 90 degrees counter-clockwise and scaled by the
                // ratio: (10, 0) with ratio 0.5 gives (0, 5). Z is 0 because the axes lie in the
                // plane of the curve.
                const TFPoint minor{-major.Y * ellipse->Ratio(), major.X * ellipse->Ratio(), 0};
                addQuadrants(*ellipse, c, major, minor, ellipse->StartAngle(), ellipse->EndAngle(),
                             full, place);
            }
            break;
        case cePolyline:
        case ceLWPolyline: {
            auto* polyline = dynamic_cast<TkwDXFPolyline*>(AEntity);
            if (!polyline) break;
            // Face records and spline frame points are vertices that are not drawn.
            std::vector<const TkwDXFVertex*> vertices;
            for (int32_t i = 0; i < polyline->VertexCount(); ++i) {
                const TkwDXFVertex* v = polyline->GetVertex(i);
                if (v->IsPolyfaceMeshVertex() || v->IsSplineFrameControlPoint()) continue;
                vertices.push_back(v);
            }
            // A thickness gives each kept vertex a second snap point on the raised side; polygon
            // meshes are excepted.
            const bool raised = polyline->ZThick() != 0 && !polyline->IsPolygonMesh();
            for (const TkwDXFVertex* v : vertices)
                add(polyline->DrawnPoint(v->Point(), false), osEndPt);
            if (raised)
                for (const TkwDXFVertex* v : vertices)
                    add(polyline->DrawnPoint(v->Point(), true), osEndPt);
            // When the filter above has left no vertex, the points of the computed outline stand
            // in for them.
            if (vertices.empty()) addAll(polyline->PolyPoints(), osEndPt);
            // Bulges are examined only for lightweight polylines, and only if the mask asks for
            // something an arc segment can give.
            if (kind != ceLWPolyline || !(mask.Contains(osCenter) || mask.Contains(osQuadrant)))
                break;
            const auto place = [polyline](const TFPoint& p) {
                return polyline->DrawnPoint(p, false);
            };
            const bool closed = polyline->Closed();
            for (size_t i = 0; i < vertices.size(); ++i) {
                // An open polyline has no segment after its last vertex. In a closed one that
                // segment runs back to the first vertex, which the modulo below provides.
                if (i + 1 == vertices.size() && !closed) break;
                const double bulge = vertices[i]->Bulge();
                // A bulge of 0 is a straight segment, which has no centre and would divide by zero
                // below.
                if (bulge == 0) continue;
                const TFPoint a = vertices[i]->Point();
                const TFPoint b = vertices[(i + 1) % vertices.size()]->Point();
                const double dx = b.X - a.X, dy = b.Y - a.Y, chord = std::hypot(dx, dy);
                // Two vertices at the same place give the chord no direction, so no centre can be
                // found.
                if (chord == 0) continue;
                // The centre lies off the chord's middle along its left normal, by half the
                // chord times the cotangent of a quarter of the included angle.
                const double off = (1 - bulge * bulge) / (4 * bulge);
                const TFPoint c{(a.X + b.X) / 2 - dy * off, (a.Y + b.Y) / 2 + dx * off, a.Z};
                add(place(c), osCenter);
                const double r = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
                // In the half circle with bulge 1 the angles are 180 and 0, so the quadrants at
                // 180, 270 and 0 pass. With bulge -1 the two are exchanged and 90 passes in place
                // of 270.
                const double from = AngleOfXYDeg(a.X - c.X, a.Y - c.Y);
                const double to = AngleOfXYDeg(b.X - c.X, b.Y - c.Y);
                // A negative bulge runs clockwise from the first vertex.
                addQuadrants(*polyline, c, {r, 0, 0}, {0, r, 0}, bulge > 0 ? from : to,
                             bulge > 0 ? to : from, false, place);
            }
            break;
        }
        case ceSpline:
        case ceHelix:
            if (auto* curve = dynamic_cast<TkwCADBasePolyline*>(AEntity);
                curve && curve->PointCount() > 0) {
                // Only the two ends are offered here, whereas a leader or a path below offers all
                // its points. The count tested above keeps the last index from becoming -1.
                add(curve->GetPolyPoint(0), osEndPt);
                add(curve->GetPolyPoint(curve->PointCount() - 1), osEndPt);
            }
            break;
        case ceLeader:
        case cePath:
            if (auto* curve = dynamic_cast<TkwCADBasePolyline*>(AEntity))
                addAll(curve->PolyPoints(), osEndPt);
            break;
        case ceImageEnt:
        case ceWipeOut:
            if (auto* frame = dynamic_cast<TkwCADWipeout*>(AEntity)) {
                // A frame with an outline of its own offers the points of that outline. Otherwise
                // the corners of the image, from (0, 0) to its size, are converted by
                // PixelToDrawing.
                if (frame->PointCount() > 0) {
                    addAll(frame->PolyPoints(), osEndPt);
                } else {
                    const TFPoint size = frame->Size();
                    for (const TF2DPoint& corner :
                         {TF2DPoint{0, 0}, {size.X, 0}, {size.X, size.Y}, {0, size.Y}})
                        add(frame->PixelToDrawing(corner.X, corner.Y), osEndPt);
                }
            }
            break;
        case ceViewport:
            if (auto* viewport = dynamic_cast<TkwDXFViewport*>(AEntity);
                viewport && !viewport->GetValidBoundary(FImage.Converter())) {
                // Reached only without a valid boundary, when the plain rectangle is the frame. A
                // centre of (10, 5) with width 8 and height 4 gives corners from (6, 3) to (14,
                // 7).
                const TFPoint c = viewport->PSpaceCenter();
                const double w = viewport->PSpaceWidth() / 2, h = viewport->PSpaceHeight() / 2;
                for (const TF2DPoint& d : {TF2DPoint{-w, -h}, {w, -h}, {w, h}, {-w, h}})
                    add({c.X + d.X, c.Y + d.Y, c.Z}, osEndPt);
            }
            break;
        case ceOle2Frame:
            if (auto* ole = dynamic_cast<TkwDXFOle2Frame*>(AEntity)) {
                add(ole->Point(), osEndPt);
                add(ole->Point1(), osEndPt);
            }
            break;
        case ceFlatHatch:
        case ceFlatPoly3D:
            if (auto* flat = dynamic_cast<TkwFlatEntity*>(AEntity))
                for (int32_t i = 0; i < flat->PCount(); ++i) add(flat->GetPointAt(i), osEndPt);
            break;
        case ceInsert:
        case ceTolerance:
        case ceMText:
        case ceText:
        case ceAttdef:
        case ceAttrib:
        case ceACADTable:
        case ceMLine:
            // While Params().Insert is set, the entity is being visited inside an insert, and its
            // own insertion point is not offered.
            if (mask.Contains(osInsert) && !Params().Insert)
                if (auto* vertex = dynamic_cast<TkwDXFCustomVertex*>(AEntity))
                    add(vertex->Point(), osInsert);
            break;
        case ceDimension:
            if (mask.Contains(osInsert) && !Params().Insert)
                if (auto* dimension = dynamic_cast<TkwDXFDimension*>(AEntity))
                    add(dimension->DefPoint(), osInsert);
            break;
        case ceRay:
        case ceXline:
            // Rays and construction lines have no far end, so the base point is their only one.
            if (auto* ray = dynamic_cast<TkwDXFLine*>(AEntity)) add(ray->Point(), osEndPt);
            break;
        default:
            break;
    }
}

}  // namespace ravlin
