// Fill areas of CGM: closed shapes with a solid or hatched interior become solid curve polygons
// or hatches whose boundary loops are made of the shapes' outlines.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Tolerance.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

namespace {

// AddEdges reads this type back from the loop: a polyline added to a loop of edges is split into
// lines, while any other loop takes it whole as one polyline edge.
constexpr uint8_t kLoopOfEdges = 1;
constexpr uint8_t kLoopOfPolyline = 7;

bool Coincide(const TFPoint& A, const TFPoint& B) {
    return std::abs(A.X - B.X) <= 1e-9 && std::abs(A.Y - B.Y) <= 1e-9;
}

// Edges of no length are dropped here, so callers may ask for a closing line without first
// checking whether the outline already ends where it began.
void AddLineEdge(Tkw2DBoundaryList& ALoop, const TFPoint& A, const TFPoint& B) {
    if (Coincide(A, B)) return;
    auto line = std::make_unique<Tkw2DLine>();
    line->SetStartPoint({A.X, A.Y});
    line->SetEndPoint({B.X, B.Y});
    ALoop.Add(std::move(line));
}

// The points a polyline's outline runs through: its computed points, else its vertices.
std::vector<TFPoint> OutlineOf(const TkwDXFLWPolyline& APoly) {
    // A closed polyline gets its first point again at the end, so a square of four vertices yields
    // five points and hence four edges. If the ends already coincide nothing is added, and without
    // points or vertices the result is empty.
    std::vector<TFPoint> points;
    const TFPointList& outline = APoly.PolyPoints();
    if (outline.Count() > 0) {
        points.assign(outline.List(), outline.List() + outline.Count());
    } else {
        for (int32_t i = 0; i < APoly.VertexCount(); ++i)
            points.push_back(APoly.GetVertex(i)->Point());
    }
    if (APoly.Closed() && !points.empty() && !Coincide(points.front(), points.back()))
        points.push_back(points.front());
    return points;
}

// Appends one entity's outline to the loop in the entity's own direction. Entity types outside the
// switch add nothing, so a loop may stay empty.
void AddEdges(Tkw2DBoundaryList& ALoop, const TkwDXFEntity& AEntity) {
    switch (AEntity.EntType()) {
        case ceLine: {
            const auto& line = static_cast<const TkwDXFLine&>(AEntity);
            AddLineEdge(ALoop, line.Point(), line.Point1());
            break;
        }
        case ceCircle:
        case ceArc: {
            const auto& circle = static_cast<const TkwDXFCircle&>(AEntity);
            // Circles and arcs share the centre and radius; only an arc has angles of its own, and
            // a full circle runs from 0 to 360 degrees.
            const auto* arc =
                AEntity.EntType() == ceArc ? dynamic_cast<const TkwDXFArc*>(&AEntity) : nullptr;
            auto edge = std::make_unique<Tkw2DArc>();
            edge->SetCenterPoint({circle.Point().X, circle.Point().Y});
            edge->SetRadius(circle.Radius());
            edge->SetStartParam(arc ? arc->StartAngle() : 0);
            edge->SetEndParam(arc ? arc->EndAngle() : 360);
            edge->SetCounterClockWise(true);
            ALoop.Add(std::move(edge));
            break;
        }
        case ceEllipse: {
            const auto& ellipse = static_cast<const TkwDXFEllipse&>(AEntity);
            auto edge = std::make_unique<Tkw2DEllipse>();
            edge->SetCenterPoint({ellipse.Point().X, ellipse.Point().Y});
            edge->SetMajorPoint({ellipse.RadPt().X, ellipse.RadPt().Y});
            // The radius of an ellipse edge takes the ellipse's ratio, not a length; the size
            // comes from the major point set above.
            edge->SetRadius(ellipse.Ratio());
            edge->SetStartParam(ellipse.StartAngle());
            edge->SetEndParam(ellipse.EndAngle());
            // The ellipse holds parameters already.
            edge->SetIsAngleInParam(false);
            edge->SetCounterClockWise(true);
            ALoop.Add(std::move(edge));
            break;
        }
        case ceLWPolyline: {
            const auto& poly = static_cast<const TkwDXFLWPolyline&>(AEntity);
            const std::vector<TFPoint> points = OutlineOf(poly);
            if (points.empty()) break;
            // A figure's loop can mix lines, arcs and polylines, so here the polyline is broken
            // up: n points give at most n - 1 lines, fewer where neighbours coincide.
            if (ALoop.BoundaryType() == kLoopOfEdges) {
                for (size_t i = 1; i < points.size(); ++i)
                    AddLineEdge(ALoop, points[i - 1], points[i]);
                break;
            }
            auto edge = std::make_unique<Tkw2DPolyline>();
            const TFPoint* last = nullptr;
            for (const TFPoint& p : points) {
                // Each point is compared with the last one kept, not with its direct neighbour, so
                // a run of tiny steps is thinned out instead of vanishing whole.
                if (last && Coincide(*last, p)) continue;
                edge->AddVertex({p.X, p.Y});
                last = &p;
            }
            // The flag is needed only when the outline does not return to its start. The open
            // points (0,0), (4,0), (4,3) get it; a square whose last point repeats the first is
            // closed by that vertex already.
            edge->SetClosed(!Coincide(points.front(), points.back()));
            ALoop.Add(std::move(edge));
            break;
        }
        default:
            break;
    }
}

// Where an entity's outline starts.
TFPoint FirstPointOf(const TkwDXFEntity& AEntity) {
    // The order of the tests matters: a lightweight polyline answers with its first vertex, or the
    // zero point if it has none, before the computed points of other polylines are tried.
    if (const auto* poly = dynamic_cast<const TkwDXFLWPolyline*>(&AEntity))
        return poly->VertexCount() > 0 ? poly->GetVertex(0)->Point() : TFPoint{};
    if (const auto* curve = dynamic_cast<const TkwCADBasePolyline*>(&AEntity))
        if (curve->PolyPoints().Count() > 0) return curve->PolyPoints()[0];
    if (const auto* line = dynamic_cast<const TkwDXFLine*>(&AEntity)) return line->Point();
    // For a circle the centre serves as the origin of the hatch pattern.
    if (const auto* circle = dynamic_cast<const TkwDXFCircle*>(&AEntity)) return circle->Point();
    return {};
}

// Indices 1 to 6 have fixed names, and -3 becomes "Hatch Style 3". Zero and anything above 6 give
// "HATCH". The widening to 64 bits keeps the negation of the smallest 32-bit value from
// overflowing.
std::string HatchName(int32_t AIndex) {
    static constexpr const char* kNames[] = {"HORIZONTAL",
                                             "VERTICAL",
                                             "POSITIVE SLOPE",
                                             "NEGATIVE SLOPE",
                                             "HORIZONTAL/VERTICAL CROSS",
                                             "HORIZONTAL/VERTICAL SLOPE CROSS"};
    if (AIndex >= 1 && AIndex <= 6) return kNames[AIndex - 1];
    if (AIndex < 0) return "Hatch Style " + std::to_string(-static_cast<int64_t>(AIndex));
    return "HATCH";
}

}  // namespace

// Sets fill style, name, scale and origin from the current hatch index. Both StartFill and
// FinishFill call it, depending on when the origin is known.
void TkwCGMLoader::ApplyHatchIndex(TkwCADHatch* AHatch, const TFPoint& AOrigin) {
    static constexpr TkwFillStyle kStyles[] = {fsHorizontal, fsVertical, fsBDiagonal,
                                               fsFDiagonal,  fsCross,    fsDiagCross};
    const int32_t h = FReader->Context().Hatch().HatchIndex;
    // Only negative indices can match a definition from the file, so a definition numbered 1 to 6
    // never replaces a built-in style. With several definitions of one index the first in the list
    // wins.
    const auto defined =
        std::find_if(FHatchStyles.begin(), FHatchStyles.end(),
                     [h](const TkwCgmHatchStyle& s) { return s.Index == h && h < 0; });
    if (h >= 1 && h <= 6) {
        AHatch->SetFillStyle(kStyles[h - 1]);
    } else if (defined != FHatchStyles.end()) {
        // One line through the origin along the style's second direction.
        AHatch->SetFillStyle(fsCAD);
        AHatch->ClearHatchPatternData();
        // atan2 gives -180 to 180 degrees and negative results are turned once round: a direction
        // of (0,-1) gives -90, stored as 270.
        const TFPoint& d = defined->OffsetPoint;
        const double angle = std::atan2(d.Y, d.X) * 180 / std::numbers::pi;
        AHatch->AddPatternData({}, angle < 0 ? angle + 360 : angle, -1);
    } else {
        AHatch->SetFillStyle(fsClear);
    }
    AHatch->SetHatchName(HatchName(h));
    AHatch->SetPatternScale(PatternScale());
    AHatch->SetOffset(AOrigin);
}

// Opens a fill in the active block and makes it the current one. Without an origin a hatch gets no
// pattern yet; FinishFill can supply it once the outline is known.
void TkwCGMLoader::StartFill(const TFPoint* AOrigin) {
    FBoxByCurvePolygon = EmptyFRect();
    const TkwHatchProperty& fill = FReader->Context().Hatch();
    TkwCADCurvePolygon* polygon = nullptr;
    TkwCADHatch* hatch = nullptr;
    if (fill.InteriorStyle == isHatch) {
        hatch = Make<TkwCADHatch>();
        if (AOrigin) ApplyHatchIndex(hatch, *AOrigin);
        polygon = hatch;
    } else {
        polygon = Make<TkwCADCurvePolygon>();
    }
    polygon->SetColorCAD(FReader->ColorToColorCAD(fill.Colour()));
    TkwDXFEntity* block = ActiveBlock();
    // A polygon the block does not take is dropped and FCADCurvePolygon is not set, which is why
    // AddBoundaries tests it again after this call.
    if (!block || block->AddEntity(polygon) < 0) {
        FConverter.DropObject(polygon);
        return;
    }
    // Being queued is provisional: a figure's hatch may still receive its pattern in FinishFill,
    // so ClearHatches checks the pattern data again.
    if (hatch && hatch->HatchPatternData().Patterns().empty()) FClearHatches.push_back(hatch);
    FCADCurvePolygon = polygon;
}

void TkwCGMLoader::FinishFill(const TFPoint* AOrigin) {
    TkwCADCurvePolygon* polygon = FCADCurvePolygon;
    // The fill stops being current before it is loaded, so an exception from Loads cannot leave it
    // open to be finished a second time.
    FCADCurvePolygon = nullptr;
    if (polygon) {
        auto* hatch = dynamic_cast<TkwCADHatch*>(polygon);
        if (hatch && AOrigin && hatch->HatchPatternData().Patterns().empty())
            ApplyHatchIndex(hatch, *AOrigin);
        FConverter.Loads(polygon);
    }
    FBoxByCurvePolygon = EmptyFRect();
}

// Works in two ways. With no fill open, the entities get a fill of their own, which is opened,
// given one loop and finished here. Inside a figure they extend the last loop of the open fill,
// which DoEndFigure finishes.
void TkwCGMLoader::AddBoundaries(std::span<TkwDXFEntity* const> AEntities) {
    if (AEntities.empty()) return;
    const bool started = FCADCurvePolygon == nullptr;
    if (started) {
        const TFPoint origin = FirstPointOf(*AEntities.front());
        StartFill(&origin);
        if (!FCADCurvePolygon) return;
        const bool polyline =
            AEntities.size() == 1 && dynamic_cast<TkwDXFLWPolyline*>(AEntities.front());
        FCADCurvePolygon->AddBoundaryList(polyline ? kLoopOfPolyline : kLoopOfEdges);
    }
    Tkw2DBoundaryList* loop = FCADCurvePolygon->BoundaryDataLast();
    if (!loop) loop = FCADCurvePolygon->AddBoundaryList(kLoopOfEdges);
    for (TkwDXFEntity* e : AEntities) {
        // The box gathers the extent of all the fill's outlines; DoEndFigure takes the pattern
        // origin from it. Entities with a bad box are left out of it but still add their edges.
        const TFRect box = e->Box();
        if (!IsBadFRect(box)) {
            ExpandFRect(FBoxByCurvePolygon, box.TopLeft());
            ExpandFRect(FBoxByCurvePolygon, box.BottomRight());
        }
        AddEdges(*loop, *e);
    }
    // SetKind raised this flag for a closed shape inside a figure, whose loop ends with it;
    // whatever follows starts in a fresh loop.
    if (FRegion && FRegion->IsCloseRegion) CloseRegion(true);
    if (started) FinishFill(nullptr);
}

// Gives hatches that still have no pattern a sparse one and moves them to a hidden, frozen layer.
// It runs after the last fill is finished, since until then a pattern may still arrive.
void TkwCGMLoader::ClearHatches() {
    TkwDXFLayer* layer = nullptr;
    for (TkwCADHatch* hatch : FClearHatches) {
        if (!hatch->HatchPatternData().Patterns().empty()) continue;
        // The layer is looked up and hidden on first need only, so a drawing in which every hatch
        // has a pattern leaves it alone.
        if (!layer) {
            layer = dynamic_cast<TkwDXFLayer*>(FConverter.LayerByName("clearhatches"));
            if (!layer) break;
            layer->SetVisible(false);
            layer->SetFrozen(true);
        }
        hatch->SetLayer(layer);
        const TFRect box = hatch->Box();
        // One line through the origin, its neighbours farther off than the hatch is wide.
        TkwHatchPatternData& line = hatch->AddPatternData({}, 0, 1);
        const double d =
            2 * std::max(std::abs(box.Right - box.Left), std::abs(box.Top - box.Bottom));
        if (!IsBadFRect(box) && d > 0) line.Offset = {d, d, 0};
        hatch->SetFillStyle(fsCAD);
        FConverter.Loads(hatch);
    }
    FClearHatches.clear();
}

// ----- figures

void TkwCGMLoader::SetKind(TkwCgmTypeEntity AKind) {
    FTypeEntity = AKind;
    // A closed shape inside a figure ends the region before it and has a loop of its own.
    if (AKind != cgmConnectingEdge && CgmGroupOfKind(AKind) == geEdge && FRegion &&
        FCADCurvePolygon) {
        // The earlier region must be closed before the flag goes up: with the flag set,
        // CloseRegion would skip the line that closes that region.
        CloseRegion(true);
        FRegion->IsCloseRegion = true;
    }
}

// The first and last points follow the newest element, while the region's start is taken once.
// After A to B and B to C the start is A and the last point C, so the closing line runs from C to
// A.
void TkwCGMLoader::RecordRegion(const TFPoint& AFirst, const TFPoint& ALast) {
    if (!FRegion) return;
    FRegion->FirstPointElement = AFirst;
    FRegion->LastPointElement = ALast;
    if (!FRegion->IsInitStartPoint) {
        FRegion->StartPointRegion = AFirst;
        FRegion->IsInitStartPoint = true;
    }
}

void TkwCGMLoader::EmitConnectingEdge(const TFPoint& AFrom, const TFPoint& ATo) {
    const TkwCgmTypeEntity kind = FTypeEntity;
    auto* line = Make<TkwDXFLine>();
    line->SetPoint(AFrom);
    line->SetPoint1(ATo);
    // The kind is set directly, since the edge belongs to the region being closed, and put back
    // afterwards for the element in progress.
    FTypeEntity = cgmConnectingEdge;
    Emit(line);
    FTypeEntity = kind;
}

// Ends the current region in one of three ways: a drawn connecting edge if one was asked for,
// nothing for a shape closed in itself, or else an undrawn line back to the start. A region
// without a recorded start skips all three, so a repeated call adds no second closing line.
void TkwCGMLoader::CloseRegion(bool ANewLoop) {
    if (FRegion && FRegion->IsInitStartPoint) {
        FRegion->IsInitStartPoint = false;
        if (FRegion->IsConnectionEdge) {
            FRegion->IsConnectionEdge = false;
            EmitConnectingEdge(FRegion->LastPointElement, FRegion->StartPointRegion);
        } else if (FRegion->IsCloseRegion) {
            FRegion->IsCloseRegion = false;
        } else if (FCADCurvePolygon) {
            // The area closes along a line that is not drawn.
            if (Tkw2DBoundaryList* loop = FCADCurvePolygon->BoundaryDataLast())
                AddLineEdge(*loop, FRegion->LastPointElement, FRegion->StartPointRegion);
        }
    }
    // Later elements need a loop of their own or they would extend the closed one. DoEndFigure
    // passes false, as nothing follows.
    if (ANewLoop && FCADCurvePolygon) FCADCurvePolygon->AddBoundaryList(kLoopOfEdges);
}

void TkwCGMLoader::DoBeginFigure() {
    // A fill still open is loaded first, because StartFill would replace the pointer and leave
    // that fill unfinished.
    if (FCADCurvePolygon) FinishFill(nullptr);
    StartFill(nullptr);
    FRegion.emplace();
    CloseRegion(true);
}

void TkwCGMLoader::DoNewRegion() {
    CloseRegion(true);
}

void TkwCGMLoader::DoConnectingEdge() {
    if (!FRegion) return;
    // Only the request is noted here; the edge is emitted when CloseRegion runs, because the
    // region's last point is not settled until then.
    FRegion->IsConnectionEdge = true;
    FRegion->ConnectionPoint = FRegion->LastPointElement;
}

void TkwCGMLoader::DoEndFigure() {
    // The order is fixed: closing needs the region, and the origin must be taken before FinishFill
    // empties the box. A figure without any extent puts its pattern origin at zero.
    CloseRegion(false);
    FRegion.reset();
    const TFPoint origin =
        IsBadFRect(FBoxByCurvePolygon) ? TFPoint{} : FBoxByCurvePolygon.TopLeft();
    FinishFill(&origin);
}

}  // namespace ravlin
