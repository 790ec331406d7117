/*
 * Gathers curves, lines and polygons into one growing point list with a list of counts, and later
 * turns them back into separate entities. The adding methods append points and their counts
 * together, because the counts alone tell where a part begins. Add tests neither colour nor
 * limits, so Accepts has to be asked first. Both FillGeneratedGroup versions walk the counts with
 * a running point index, build an entity for a part and hand it to KeepGenerated, which lists it
 * in the group while FGenerated goes on owning it.
 */
#include "CAD/model/FlatEntities.h"

#include "CAD/base/Boxes.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwFlatEntity, TkwDXFObjectEntityColor, {})
KW_DEFINE_OBJECT_CLASS(TkwFlatEntity2D, TkwFlatEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwFlatPoly, TkwFlatEntity2D, {})
KW_DEFINE_OBJECT_CLASS(TkwFlatHatch, TkwFlatEntity2D, {})
KW_DEFINE_OBJECT_CLASS(TkwFlatPoly3D, TkwFlatPoly, {})

void TkwFlatEntity::BeforeFree() {
    TkwDXFObjectEntityColor::BeforeFree();
    FCounts.Clear();
    FSingles.Clear();
    FPoints3D.Clear();
    FGenerated.clear();
}

void TkwFlatEntity::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFObjectEntityColor::AfterLoad(converter);
    // An entity left without a layer goes to layer "0"; without a converter there is nowhere to
    // look it up and it stays as it is.
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
}

void TkwFlatEntity::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFObjectEntityColor::AssignEntity(source);
    auto* s = dynamic_cast<const TkwFlatEntity*>(source);
    // A source that is not a flat entity gives only what the base class took from it.
    if (!s || s == this) return;
    FBox = s->FBox;
    FCounts.Assign(s->FCounts);
    if (s->F3D != F3D) return;
    FSingles.Assign(s->FSingles);
    FPoints3D.Assign(s->FPoints3D);
}

void TkwFlatEntity::AddPointXYZ(double x, double y, double z) {
    // F3D is fixed at construction and decides which list is filled; the other stays empty. Single
    // storage drops Z and rounds to float, so an X of 16777217 is kept as 16777216.
    if (F3D) {
        FPoints3D.Add({x, y, z});
    } else {
        FSingles.Add(float(x));
        FSingles.Add(float(y));
    }
}

void TkwFlatEntity::AddPoint(const TFPoint& point) {
    AddPointXYZ(point.X, point.Y, point.Z);
}

TFPoint TkwFlatEntity::GetPointAt(int32_t index) const {
    if (index < 0 || index >= PCount()) return {};
    if (F3D) return FPoints3D[index];
    // Two singles make one point: point 3 is read from items 6 and 7.
    return {FSingles[2 * index], FSingles[2 * index + 1], 0};
}

void TkwFlatEntity::SetPointAt(int32_t index, const TFPoint& point) {
    if (index < 0 || index >= PCount()) return;
    if (F3D) {
        FPoints3D.SetItem(index, point);
    } else {
        FSingles.SetItem(2 * index, float(point.X));
        FSingles.SetItem(2 * index + 1, float(point.Y));
    }
}

void TkwFlatEntity::TakeAttributes(const TkwDXFEntity& entity) {
    SetColorCAD(entity.ColorCAD());
    SetLineWeight(entity.LineWeight());
    SetLayer(entity.Layer());
}

void TkwFlatEntity::Widen(const TFRect& box) {
    // A bad box has no usable corners, and growing FBox by them would spoil it.
    if (IsBadFRect(box)) return;
    ExpandFRect(FBox, box.TopLeft());
    ExpandFRect(FBox, box.BottomRight());
}

bool TkwFlatEntity::Add(const TkwDXFEntity* entity) {
    if (auto* curve = dynamic_cast<const TkwCADBasePolyline*>(entity)) {
        const TFPointList& points = curve->PolyPoints();
        if (points.Count() == 0) return false;
        TakeAttributes(*curve);
        const TFRect box = curve->Box();
        // A curve without a usable box of its own has its extent collected point by point in the
        // loop below.
        const bool ownBox = !IsBadFRect(box);
        if (ownBox) Widen(box);
        for (const TFPoint& p : points) {
            AddPoint(p);
            if (!ownBox) ExpandFRect(FBox, p);
        }
        if (curve->Closed()) AddPoint(points.First());
        // The count must include the repeated first point, or each later part would start one
        // point too early: a closed curve of 3 points stores 4 and counts 4.
        FCounts.Add(points.Count() + (curve->Closed() ? 1 : 0));
        return true;
    }
    if (auto* polygon = dynamic_cast<const TkwCADPolyPolygon*>(entity)) {
        // Empty boundaries are left out here and again in the loop that stores them, so the number
        // written first matches the counts that follow it.
        int32_t parts = 0;
        for (const auto& list : polygon->Boundaries())
            if (list && list->Count() > 0) ++parts;
        // A polygon of no boundary would end the walk over the ones after it.
        if (parts == 0) return false;
        if (FCounts.Count() == 0) SetColorCAD(polygon->ColorCAD());
        FCounts.Add(parts);
        Widen(polygon->Box());
        int32_t total = 0;
        for (const auto& list : polygon->Boundaries()) {
            if (!list || list->Count() == 0) continue;
            FCounts.Add(list->Count());
            for (const TF2DPoint& p : *list) AddPointXYZ(p.X, p.Y, 0);
            total += list->Count();
        }
        // Closes the polygon's record. Boundaries of 4 and 3 points leave the counts 2, 4, 3, 7.
        FCounts.Add(total);
        return true;
    }
    if (auto* line = dynamic_cast<const TkwDXFLine*>(entity)) {
        // Only a line that opens the entity sets its attributes; a curve sets them each time one
        // is added.
        if (FCounts.Count() == 0) TakeAttributes(*line);
        Widen(line->Box());
        AddPoint(line->Point());
        AddPoint(line->Point1());
        FCounts.Add(2);
        return true;
    }
    return false;
}

// Writes the same record as Add does for a polygon of one boundary: four corners give the counts
// 1, 4, 4.
void TkwFlatHatch::AddPolygon(std::span<const TFPoint> corners) {
    if (corners.empty()) return;
    const auto count = static_cast<int32_t>(corners.size());
    FCounts.Add(1);
    FCounts.Add(count);
    for (const TFPoint& p : corners) {
        AddPointXYZ(p.X, p.Y, 0);
        ExpandFRect(FBox, p);
    }
    FCounts.Add(count);
}

int32_t TkwFlatEntity::AddSegmentPoint(const TFPoint& point, bool createNewSegment) {
    // A new part starts at 0 because the next step counts the point in. Three calls that ask for a
    // new part only on the first answer 1, 2 and 3. This suits the polyline layout, where the last
    // count belongs to the open part.
    if (createNewSegment || FCounts.Count() == 0) FCounts.Add(0);
    FCounts.SetLast(FCounts.Last() + 1);
    AddPoint(point);
    ExpandFRect(FBox, point);
    return FCounts.Last();
}

bool TkwFlatEntity::Accepts(const TkwDXFEntity* entity) const {
    return entity && entity->Color() == Color();
}

// Needs a group, which both callers check for beforehand. The group gets the bare pointer, so it
// has to be listed before the move empties the owner.
void TkwFlatEntity::KeepGenerated(TkwOwned<> entity) {
    entity->LoadHooks(Converter());
    Group()->AddEntity(entity.get());
    FGenerated.push_back(std::move(entity));
}

// ---------------------------------------------------------------------------------------------

void TkwFlatPoly::AssignEntity(const TkwDXFEntity* source) {
    TkwFlatEntity2D::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwFlatPoly*>(source)) FLineWeight = s->FLineWeight;
}

// The sum is made in 64 bits so that it cannot overflow. With 16000 points held, a curve of 383
// fits and one of 384 is refused. Line weight is not compared while there are no points, since the
// first curve added brings its own.
bool TkwFlatPoly::Accepts(const TkwDXFEntity* entity) const {
    auto* curve = dynamic_cast<const TkwCADBasePolyline*>(entity);
    return curve && TkwFlatEntity2D::Accepts(entity) &&
           int64_t(PCount()) + curve->PointCount() < kMaxPoints &&
           (PCount() == 0 || curve->LineWeight() == FLineWeight);
}

bool TkwFlatPoly::FillGeneratedGroup() {
    if (!Group()) return false;
    FGenerated.clear();
    // Index of the part's first point, found by summing the counts before it: counts 2, 5, 3 start
    // at points 0, 2 and 7.
    int32_t first = 0;
    for (int32_t count : FCounts) {
        // A count that runs past the points also makes every later start unreliable, so the walk
        // ends and keeps what was built so far.
        if (count < 0 || int64_t(first) + count > PCount()) break;
        if (count == 2) {
            auto line = MakeEntity<TkwDXFLine>();
            line->AssignEntity(this);
            line->SetPoint(GetPointAt(first));
            line->SetPoint1(GetPointAt(first + 1));
            KeepGenerated(std::move(line));
        } else if (count >= 3) {
            bool raised = false;
            // One point off the zero plane makes the whole part a 3-D polyline. Points kept as
            // singles read back with Z 0, so they always take the lightweight form.
            for (int32_t i = first; i < first + count; ++i) raised = raised || GetPointAt(i).Z != 0;
            TkwOwned<TkwDXFPolyline> poly;
            if (raised) {
                poly = MakeEntity<TkwDXFPolyline>();
                poly->SetPolyline3D(true);
            } else {
                poly = MakeEntity<TkwDXFLWPolyline>();
            }
            poly->AssignEntity(this);
            for (int32_t i = first; i < first + count; ++i) {
                auto vertex = MakeEntity<TkwDXFVertex>();
                vertex->SetPoint(GetPointAt(i));
                vertex->LoadHooks(Converter());
                AddOwnedEntity(poly.get(), std::move(vertex));
            }
            KeepGenerated(std::move(poly));
        }
        // Parts of 0 or 1 points make no entity but still use up their points, so the index moves
        // on for them too.
        first += count;
    }
    return Group()->Count() > 0;
}

// ---------------------------------------------------------------------------------------------

bool TkwFlatHatch::Accepts(const TkwDXFEntity* entity) const {
    auto* polygon = dynamic_cast<const TkwCADPolyPolygon*>(entity);
    return polygon && TkwFlatEntity2D::Accepts(entity) &&
           int64_t(FCounts.Count()) + int64_t(polygon->Boundaries().size()) < kMaxCounts;
}

// Steps from one polygon record to the next. With counts 2, 4, 3, 7, 1, 5, 5 the first record
// starts at 0 and the second at 4; the points are read straight through, 7 and then 5.
bool TkwFlatHatch::FillGeneratedGroup() {
    if (!Group()) return false;
    FGenerated.clear();
    int32_t point = 0;
    for (int32_t i = 0; i < FCounts.Count();) {
        const int32_t parts = FCounts[i];
        // The record's total sits at i + parts + 1 and must still lie inside the list; a record
        // cut short ends the walk.
        if (parts <= 0 || int64_t(i) + parts + 1 >= FCounts.Count()) break;
        auto polygon = MakeEntity<TkwCADMPolygon>();
        for (int32_t b = 0; b < parts; ++b) {
            const int32_t count = FCounts[i + 1 + b];
            // The half-built polygon is dropped here, while those already passed to KeepGenerated
            // remain.
            if (count < 0 || int64_t(point) + count > PCount()) return Group()->Count() > 0;
            Tkw2DBoundaryList* path = polygon->AddBoundaryList(kBoundaryExternal);
            for (int32_t k = 0; k < count; ++k) {
                const TFPoint a = GetPointAt(point + k);
                // The last corner joins back to the first, so a triangle gives the edges 0-1, 1-2
                // and 2-0.
                const TFPoint c = GetPointAt(point + (k + 1 < count ? k + 1 : 0));
                path->Add(std::make_unique<Tkw2DLine>(TF2DPoint{a.X, a.Y}, TF2DPoint{c.X, c.Y}));
            }
            point += count;
        }
        // Passes the boundary number, the boundary counts and the total, which is not read here.
        i += parts + 2;
        polygon->AssignEntity(this);
        polygon->SetExtrusion({0, 0, 1});
        polygon->SetElevation({0, 0, 0});
        polygon->SetHatchName("SOLID");
        polygon->SetFillColor(ColorCAD());
        polygon->SetSolidFill(true);
        polygon->SetHatchStyle(hsSolid);
        polygon->SetFillStyle(fsSolid);
        KeepGenerated(std::move(polygon));
    }
    return Group()->Count() > 0;
}

}  // namespace ravlin
