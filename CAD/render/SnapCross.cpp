/*
 * Finds a point where two entities cross inside a box, for snapping. IsCross sorts both entities
 * into kinds, takes the matching procedure from a table, lets CheckType put the entities in the
 * order that procedure expects, and runs FindCrossPoint. A procedure passes its candidates through
 * AcceptPoint, which applies the box and stores the point. Curves and solids are broken into lines
 * that go one by one to CrossWithLine, which may pass them on to a nested procedure holding the
 * other entity.
 */
#include "CAD/render/SnapCross.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "CAD/base/Intersections.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Solids.h"

namespace ravlin {

namespace {

// A polyline of more points than this is not searched: the snap answers while the mouse moves.
constexpr int32_t kMaxCrossPoints = 128;

// The comparison is exact, so a circle or arc in a tilted or mirrored plane is treated as a
// polyline by GetSnapType.
bool HasDefaultExtrusion(const TkwDXFEntity& AEntity) {
    const TFPoint e = AEntity.Extrusion();
    return e.X == 0 && e.Y == 0 && e.Z == 1;
}

// A circle becomes an arc from 0 to 360 degrees, so the arc routines serve both. Null or another
// kind gives a default arc.
TkwArcR ArcOf(const TkwDXFEntity* AEntity) {
    if (auto* arc = dynamic_cast<const TkwDXFArc*>(AEntity)) return arc->Arc();
    if (auto* circle = dynamic_cast<const TkwDXFCircle*>(AEntity))
        return {circle->Point(), circle->Radius(), 0, 360};
    return {};
}

// The crossing procedure of one pair of kinds. FEntity1 is of the class's first kind once
// CheckType ran.
class TkwCrossProc {
public:
    // The entities are borrowed and must outlive the procedure.
    TkwCrossProc(const TkwDXFEntity* AEnt1, const TkwDXFEntity* AEnt2, const TFRect& ABox)
        : FBox(ABox), FEntity1(AEnt1), FEntity2(AEnt2) {}
    // Procedures are deleted through the base pointer that the table's makers return.
    virtual ~TkwCrossProc() = default;

    // Hands the line to the line sub-procedure and runs it.
    virtual bool CrossWithLine(const TkwLine& ALine) {
        if (!FCrossProcLine) return false;
        // The nested procedure has a null second entity, so its own TakeLine leaves this line in
        // place.
        FCrossProcLine->FLine = ALine;
        if (!FCrossProcLine->FindCrossPoint()) return false;
        FCrossPoint = FCrossProcLine->FCrossPoint;
        return true;
    }
    // Needed only where two different kinds can come in either order; same-kind pairs keep this
    // empty one.
    virtual void CheckType(TkwSnapType, TkwSnapType) {}
    virtual bool FindCrossPoint() = 0;
    const TFPoint& CrossPoint() const { return FCrossPoint; }

protected:
    bool CrossSegment(const TFPoint& P1, const TFPoint& P2) { return CrossWithLine({P1, P2}); }
    // The limits themselves count as inside, and Bottom must not exceed Top. A refused point
    // leaves the stored one as it was, so a caller may go on trying others.
    bool AcceptPoint(const TFPoint& P) {
        if (P.X < FBox.Left || P.X > FBox.Right || P.Y < FBox.Bottom || P.Y > FBox.Top ||
            P.Z < FBox.Z1 || P.Z > FBox.Z2)
            return false;
        FCrossPoint = P;
        return true;
    }
    // When both points lie in the box the first one wins. A count other than 1 or 2 finds nothing.
    bool AcceptPoints(int ACount, const TFPoint& P1, const TFPoint& P2) {
        if (ACount == 1) return AcceptPoint(P1);
        if (ACount == 2) return AcceptPoint(P1) || AcceptPoint(P2);
        return false;
    }
    // For a mixed pair: the object of the kind AFirst goes first.
    void PutFirst(TkwSnapType AFirst, TkwSnapType AType1, TkwSnapType AType2) {
        // The table is looked up both ways, so a line and an arc reach the arc-first procedure as
        // line, arc and are swapped here. Two entities of the same kind stay as they are.
        if (AType1 != AFirst && AType2 == AFirst) std::swap(FEntity1, FEntity2);
    }
    // The line sub-procedure searches the second object with the lines this one gives it.
    template <class T>
    void PrepareSubProc() {
        // Must run after CheckType, because it takes whatever FEntity2 is at that moment. The two
        // assignments below matter when the nested procedure already exists and is used again.
        if (!FCrossProcLine) FCrossProcLine = std::make_unique<T>(FEntity2, nullptr, FBox);
        FCrossProcLine->FEntity1 = FEntity2;
        FCrossProcLine->FBox = FBox;
    }
    // An entity that is null or no line leaves FLine alone; a nested procedure depends on this to
    // keep the line it was handed.
    void TakeLine(const TkwDXFEntity* AEntity) {
        if (auto* line = dynamic_cast<const TkwDXFLine*>(AEntity)) FLine = line->Line();
    }

    // A member, not a local, since the polyline procedure fills it once and then tests each
    // segment against it in CrossWithLine.
    TkwArcR FArc;
    TFRect FBox;
    TFPoint FCrossPoint;
    // Owned, and null for the pairs that test their lines directly.
    std::unique_ptr<TkwCrossProc> FCrossProcLine;
    const TkwDXFEntity* FEntity1;
    const TkwDXFEntity* FEntity2;
    TkwLine FLine;
};

class TkwCrossArcs : public TkwCrossProc {
public:
    using TkwCrossProc::TkwCrossProc;
    bool FindCrossPoint() override {
        // An arc is not crossed with itself, where the two curves would coincide.
        if (FEntity1 == FEntity2 || !FEntity1 || !FEntity2) return false;
        TFPoint p1, p2;
        return AcceptPoints(IntersectArcs(ArcOf(FEntity1), ArcOf(FEntity2), &p1, &p2), p1, p2);
    }
};

class TkwCrossArcAndLine : public TkwCrossProc {
public:
    using TkwCrossProc::TkwCrossProc;
    void CheckType(TkwSnapType AType1, TkwSnapType AType2) override {
        PutFirst(TkwSnapType::stArc, AType1, AType2);
    }
    bool FindCrossPoint() override {
        if (FEntity1) FArc = ArcOf(FEntity1);
        TakeLine(FEntity2);
        TFPoint p1, p2;
        return AcceptPoints(IntersectArcAndLine(FArc, FLine, &p1, &p2), p1, p2);
    }
};

class TkwCrossLines : public TkwCrossProc {
public:
    using TkwCrossProc::TkwCrossProc;
    // The lines' extensions count: a crossing just beyond an end still snaps.
    bool FindCrossPoint() override {
        if (FEntity1 == FEntity2) return false;
        auto* l1 = dynamic_cast<const TkwDXFLine*>(FEntity1);
        auto* l2 = dynamic_cast<const TkwDXFLine*>(FEntity2);
        TFPoint p;
        return l1 && l2 && IntersectLinesXY(l1->Line(), l2->Line(), &p) && AcceptPoint(p);
    }
};

// Shares the edges among the solid's procedures. The cast in Edge is unchecked and relies on
// CheckType having put the solid first.
class TkwCrossSolid : public TkwCrossProc {
public:
    using TkwCrossProc::TkwCrossProc;
    void CheckType(TkwSnapType AType1, TkwSnapType AType2) override {
        PutFirst(TkwSnapType::stSolid, AType1, AType2);
    }

protected:
    static constexpr int kEdges = 4;
    // The corners of a solid are stored in zigzag order, so the outline runs 0, 1, 3, 2. Joining
    // them in number order would give two crossing diagonals in place of two sides.
    TkwLine Edge(int AIndex) const {
        auto* s = static_cast<const TkwDXFSolid*>(FEntity1);
        switch (AIndex) {
            case 0:
                return {s->Point(), s->Point1()};
            case 1:
                return {s->Point1(), s->Point3()};
            case 2:
                return {s->Point2(), s->Point3()};
            default:
                return {s->Point(), s->Point2()};
        }
    }
};

// Serves a line entity and, nested, the single lines of another solid or a polyline. In the nested
// case FEntity2 is null and FLine comes from outside.
class TkwCrossSolidAndLine : public TkwCrossSolid {
public:
    using TkwCrossSolid::TkwCrossSolid;
    bool FindCrossPoint() override {
        if (!FEntity1) return false;
        TakeLine(FEntity2);
        for (int i = 0; i < kEdges; ++i) {
            TFPoint p;
            if (IntersectLinesXY(Edge(i), FLine, &p) && AcceptPoint(p)) return true;
        }
        return false;
    }
};

class TkwCrossSolidAndArc : public TkwCrossSolid {
public:
    using TkwCrossSolid::TkwCrossSolid;
    bool FindCrossPoint() override {
        if (!FEntity1) return false;
        if (FEntity2) FArc = ArcOf(FEntity2);
        for (int i = 0; i < kEdges; ++i) {
            TFPoint p1, p2;
            if (AcceptPoints(IntersectArcAndLine(FArc, Edge(i), &p1, &p2), p1, p2)) return true;
        }
        return false;
    }
};

class TkwCrossSolids : public TkwCrossSolid {
public:
    using TkwCrossSolid::TkwCrossSolid;
    // The second solid goes into the nested procedure, and each edge of the first is tried against
    // its four edges until one crosses.
    bool FindCrossPoint() override {
        if (!FEntity1 || !FEntity2) return false;
        PrepareSubProc<TkwCrossSolidAndLine>();
        for (int i = 0; i < kEdges; ++i)
            if (CrossWithLine(Edge(i))) return true;
        return false;
    }
};

// A curve of points: its segments go to CrossWithLine one by one.
class TkwCrossPolyline : public TkwCrossProc {
public:
    using TkwCrossProc::TkwCrossProc;
    void CheckType(TkwSnapType AType1, TkwSnapType AType2) override {
        PutFirst(TkwSnapType::stPolyline, AType1, AType2);
    }
    bool FindCrossPoint() override;

private:
    using TPoints = std::vector<TFPoint>;
    bool PlainSelfCrossing(TPoints& APoints, bool AClosed);
    bool LightweightSelfCrossing();
    bool CrossRuns(const TPoints& ARun1, const TPoints& ARun2);

    bool FClosed = false;
    // A copy, because the search for self-crossings appends a closing point and the entity must
    // not change.
    TPoints FPoints;
    // How many of the points each vertex stands for: 1 for a straight one, more for a flattened
    // bulge arc. Empty when the entity is no lightweight polyline.
    std::vector<int32_t> FPointsCounts;
};

bool TkwCrossPolyline::FindCrossPoint() {
    auto* poly = dynamic_cast<const TkwCADBasePolyline*>(FEntity1);
    if (!poly) return false;
    const TFPointList& points = poly->PolyPoints();
    const int32_t n = points.Count();
    // Polylines of 2 to 127 points are searched; 128 is already refused.
    if (n < 2 || n >= kMaxCrossPoints) return false;
    FPoints.assign(points.begin(), points.end());
    FClosed = poly->Closed();
    FPointsCounts.clear();
    if (auto* lw = dynamic_cast<const TkwDXFLWPolyline*>(poly))
        FPointsCounts.assign(lw->PointsCounts().begin(), lw->PointsCounts().end());
    // The same entity twice asks where the curve crosses itself. Flattened circles, arcs, ellipses
    // and splines are turned away, as neighbouring segments would report their flattening points
    // as crossings.
    if (FEntity1 == FEntity2) {
        switch (poly->EntType()) {
            case ceCircle:
            case ceArc:
            case ceEllipse:
            case ceSpline:
                return false;
            default:
                break;
        }
        return FPointsCounts.empty() ? PlainSelfCrossing(FPoints, FClosed)
                                     : LightweightSelfCrossing();
    }
    bool found = false;
    // The loop goes on after a hit, so the last segment that crosses gives the point. The closing
    // segment is tried only when no other has crossed.
    for (size_t i = 0; i + 1 < FPoints.size(); ++i)
        if (CrossSegment(FPoints[i], FPoints[i + 1])) found = true;
    if (!found && FClosed) found = CrossSegment(FPoints.front(), FPoints.back());
    return found;
}

// Each segment against every later one, the next included: two neighbours meet at their shared
// point, which is a crossing too.
bool TkwCrossPolyline::PlainSelfCrossing(TPoints& APoints, bool AClosed) {
    if (AClosed) APoints.push_back(APoints.front());
    // Takes the closing point off again on every way out, so the caller's list keeps its length.
    struct Unclose {
        TPoints& points;
        bool closed;
        ~Unclose() {
            if (closed) points.pop_back();
        }
    } unclose{APoints, AClosed};
    // An open curve of 127 points has 126 segments and so up to 7875 pairs, which is why the
    // number of points is limited.
    for (size_t n = 0; n + 1 < APoints.size(); ++n)
        for (size_t c = n + 1; c + 1 < APoints.size(); ++c) {
            TFPoint p;
            // Neighbours that continue in one straight line count as parallel, so the vertex
            // between them is no crossing.
            if (CrossSegments({APoints[n], APoints[n + 1]}, {APoints[c], APoints[c + 1]}, p) &&
                AcceptPoint(p))
                return true;
        }
    return false;
}

// Serves as the loop condition of CrossRuns: it is false past the last segment. Adding to the
// index instead of subtracting from the size keeps an empty run from wrapping round.
bool RunSegment(const std::vector<TFPoint>& ARun, size_t AIndex, TkwLine& ASegment) {
    if (AIndex + 1 >= ARun.size()) return false;
    ASegment = {ARun[AIndex], ARun[AIndex + 1]};
    return true;
}

// Two runs that follow each other may share an end point, and that point counts as a crossing like
// the vertices within a straight run.
bool TkwCrossPolyline::CrossRuns(const TPoints& ARun1, const TPoints& ARun2) {
    TkwLine s1, s2;
    for (size_t i = 0; RunSegment(ARun1, i, s1); ++i)
        for (size_t j = 0; RunSegment(ARun2, j, s2); ++j) {
            TFPoint p;
            if (CrossSegments(s1, s2, p) && AcceptPoint(p)) return true;
        }
    return false;
}

// The points cut into runs: straight segments in a row make one run, the points of each
// flattened bulge arc another. An arc crosses no part of itself, so only the straight runs are
// searched on their own before the runs are crossed with each other.
bool TkwCrossPolyline::LightweightSelfCrossing() {
    bool arcs = false;
    int64_t total = 0;
    for (const int32_t count : FPointsCounts) {
        arcs = arcs || count > 1;
        total += count;
    }
    // Counts that do not add up to the points (points dropped since) cannot be split by.
    if (!arcs || total != int64_t(FPoints.size())) return PlainSelfCrossing(FPoints, FClosed);
    // The closing point joins as one more straight vertex, with a count so the two lists still
    // agree. This has to come after the total was compared.
    if (FClosed) {
        FPoints.push_back(FPoints.front());
        FPointsCounts.push_back(1);
    }
    std::vector<std::pair<TPoints, bool>> runs;  // the points, whether straight
    TPoints straight;
    size_t next = 0;
    // A closed curve of points p0 to p5 with counts 1, 1, 3, 1 gives a straight run p0 p1 p2, an
    // arc p2 p3 p4 and a straight run p5 p0.
    for (const int32_t count : FPointsCounts) {
        if (count == 1) {
            straight.push_back(FPoints[next++]);
            continue;
        }
        // The straight run reaches the arc's first point.
        if (count > 0) straight.push_back(FPoints[next]);
        runs.emplace_back(std::move(straight), true);
        // A moved-from vector has no promised content, so it is emptied before the next run
        // starts.
        straight.clear();
        const size_t end = next + size_t(std::max(count, 0));
        runs.emplace_back(TPoints(FPoints.begin() + long(next), FPoints.begin() + long(end)),
                          false);
        next = end;
    }
    runs.emplace_back(std::move(straight), true);
    // Drops what has no segment, such as the empty straight run before a curve that starts with an
    // arc.
    std::erase_if(runs, [](const auto& run) { return run.first.size() < 2; });
    // The closing segment is now part of the runs, so the flag must not add it again;
    // FindCrossPoint fills both members anew.
    FClosed = false;
    FPointsCounts.clear();
    for (auto& [run, isStraight] : runs)
        if (isStraight && PlainSelfCrossing(run, false)) return true;
    for (size_t i = 0; i < runs.size(); ++i)
        for (size_t j = i + 1; j < runs.size(); ++j)
            if (CrossRuns(runs[i].first, runs[j].first)) return true;
    return false;
}

// Overrides CrossWithLine, so the segment loop of the base class tests the arc directly and needs
// no nested procedure.
class TkwCrossPolylineAndArc : public TkwCrossPolyline {
public:
    using TkwCrossPolyline::TkwCrossPolyline;
    bool CrossWithLine(const TkwLine& ALine) override {
        TFPoint p1, p2;
        return AcceptPoints(IntersectArcAndLine(FArc, ALine, &p1, &p2), p1, p2);
    }
    bool FindCrossPoint() override {
        if (!FEntity2) return false;
        FArc = ArcOf(FEntity2);
        return TkwCrossPolyline::FindCrossPoint();
    }
};

// Serves a line entity and, nested in TkwCrossPolylines, each segment of another polyline.
// CrossSegments limits both sides to their ends, so extensions do not count here.
class TkwCrossPolylineAndLine : public TkwCrossPolyline {
public:
    using TkwCrossPolyline::TkwCrossPolyline;
    bool CrossWithLine(const TkwLine& ALine) override {
        TFPoint p;
        return CrossSegments(ALine, FLine, p) && AcceptPoint(p);
    }
    bool FindCrossPoint() override {
        TakeLine(FEntity2);
        return TkwCrossPolyline::FindCrossPoint();
    }
};

class TkwCrossPolylineAndSolid : public TkwCrossPolyline {
public:
    using TkwCrossPolyline::TkwCrossPolyline;
    bool FindCrossPoint() override {
        // Set up before the base class starts handing out segments, each of which then meets the
        // solid's four edges.
        PrepareSubProc<TkwCrossSolidAndLine>();
        return TkwCrossPolyline::FindCrossPoint();
    }
};

// Each segment of the first curve is tried against the whole second one, whose own run of
// FindCrossPoint applies the point limit again. When both are the same entity, the base class
// searches for self-crossings and leaves the nested procedure unused.
class TkwCrossPolylines : public TkwCrossPolyline {
public:
    using TkwCrossPolyline::TkwCrossPolyline;
    bool FindCrossPoint() override {
        PrepareSubProc<TkwCrossPolylineAndLine>();
        return TkwCrossPolyline::FindCrossPoint();
    }
};

// Objects of several outlines find no crossing.
class TkwCrossPolyPolyline : public TkwCrossProc {
public:
    using TkwCrossProc::TkwCrossProc;
    void CheckType(TkwSnapType AType1, TkwSnapType AType2) override {
        PutFirst(TkwSnapType::stPolyPolyline, AType1, AType2);
    }
    bool FindCrossPoint() override { return false; }
};

using TkwCrossProcMaker = std::unique_ptr<TkwCrossProc> (*)(const TkwDXFEntity*,
                                                            const TkwDXFEntity*, const TFRect&);

// Gives every procedure a maker of one signature, so the table can hold plain function pointers.
template <class T>
std::unique_ptr<TkwCrossProc> MakeCrossProc(const TkwDXFEntity* AEnt1, const TkwDXFEntity* AEnt2,
                                            const TFRect& ABox) {
    return std::make_unique<T>(AEnt1, AEnt2, ABox);
}

// By pair of kinds from stArc on; a pair is looked up both ways. A block reference would take
// the last column, but no object is sorted into stObjects, so it stays empty.
constexpr int kKinds = 6;
// Rows and columns run arc, line, solid, polyline, polypolyline, objects, and must match the
// enumeration's order from stArc. Pairs are entered only on or above the diagonal.
const TkwCrossProcMaker kCrossTable[kKinds][kKinds] = {
    {MakeCrossProc<TkwCrossArcs>, MakeCrossProc<TkwCrossArcAndLine>,
     MakeCrossProc<TkwCrossSolidAndArc>, MakeCrossProc<TkwCrossPolylineAndArc>,
     MakeCrossProc<TkwCrossPolyPolyline>, nullptr},
    {nullptr, MakeCrossProc<TkwCrossLines>, MakeCrossProc<TkwCrossSolidAndLine>,
     MakeCrossProc<TkwCrossPolylineAndLine>, MakeCrossProc<TkwCrossPolyPolyline>, nullptr},
    {nullptr, nullptr, MakeCrossProc<TkwCrossSolids>, MakeCrossProc<TkwCrossPolylineAndSolid>,
     MakeCrossProc<TkwCrossPolyPolyline>, nullptr},
    {nullptr, nullptr, nullptr, MakeCrossProc<TkwCrossPolylines>,
     MakeCrossProc<TkwCrossPolyPolyline>, nullptr},
    {nullptr, nullptr, nullptr, nullptr, MakeCrossProc<TkwCrossPolyPolyline>, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};

TkwCrossProcMaker CrossProcOf(TkwSnapType AType1, TkwSnapType AType2) {
    if (AType1 == TkwSnapType::stUndefined || AType2 == TkwSnapType::stUndefined) return nullptr;
    const int k1 = int(AType1) - int(TkwSnapType::stArc);
    const int k2 = int(AType2) - int(TkwSnapType::stArc);
    // Arc and line are found at [0][1]. Line and arc meet a null at [1][0] and fall back to the
    // same entry; CheckType then puts the arc first.
    return kCrossTable[k1][k2] ? kCrossTable[k1][k2] : kCrossTable[k2][k1];
}

// The box must lie exactly at Z 0, so a flat entity raised to Z 5 is refused as well.
bool LeavesPlane(const TkwDXFEntity& AEntity) {
    const TFRect box = AEntity.Box();
    return box.Z1 != 0 || box.Z2 != 0;
}

}  // namespace

// Sorts by class first and by entity kind within the polylines. A circle or arc counts as stArc
// only with the default extrusion, because the arc routines work in the XY plane; otherwise its
// points are searched as a polyline.
TkwSnapType GetSnapType(const TkwDXFEntity* AEntity) {
    if (dynamic_cast<const TkwDXFSolid*>(AEntity)) return TkwSnapType::stSolid;
    if (dynamic_cast<const TkwDXFLine*>(AEntity)) return TkwSnapType::stLine;
    if (auto* poly = dynamic_cast<const TkwCADBasePolyline*>(AEntity)) {
        const TkwCADEntities kind = poly->EntType();
        return (kind == ceCircle || kind == ceArc) && HasDefaultExtrusion(*poly)
                   ? TkwSnapType::stArc
                   : TkwSnapType::stPolyline;
    }
    return TkwSnapType::stUndefined;
}

bool CrossSegments(const TkwLine& S1, const TkwLine& S2, TFPoint& P) {
    const TFPoint &a = S1.Point1, &b = S1.Point2, &c = S2.Point1, &d = S2.Point2;
    // The cross product of the two directions. For (0,0)-(10,0) and (4,-5)-(4,5) it is 100, t is
    // 40 / 100 = 0.4 and u is 50 / 100 = 0.5, which gives the point (4, 0).
    const double den = (b.X - a.X) * (d.Y - c.Y) - (b.Y - a.Y) * (d.X - c.X);
    // The value grows with both lengths as well as the angle, so very short segments count as
    // parallel too. Written negated, the test also refuses a value that is not a number.
    if (!(std::fabs(den) > 1e-6)) return false;
    const double t = ((a.Y - c.Y) * (d.X - c.X) - (a.X - c.X) * (d.Y - c.Y)) / den;
    const double u = ((a.Y - c.Y) * (b.X - a.X) - (a.X - c.X) * (b.Y - a.Y)) / den;
    // The tolerance is a fraction of the length: a segment 1000 long reaches 0.001 past each end.
    // It keeps segments that just touch at an end from being missed through rounding.
    const auto onSegment = [](double v) { return v >= -1e-6 && v <= 1.000001; };
    if (!onSegment(t) || !onSegment(u)) return false;
    // Only X and Y are solved for; Z is taken from the start of the first segment.
    P = {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y), a.Z};
    return std::isfinite(P.X) && std::isfinite(P.Y);
}

bool TkwSnapCross::IsCross(const TkwDXFEntity* AEnt1, const TkwDXFEntity* AEnt2,
                           const TFRect& ABox) {
    // Cleared first, so a failed search does not leave the point of an earlier one.
    FCrossPoint = {0, 0, 0};
    if (!AEnt1 || !AEnt2 || LeavesPlane(*AEnt1) || LeavesPlane(*AEnt2)) return false;
    const TkwSnapType k1 = GetSnapType(AEnt1);
    if (k1 == TkwSnapType::stUndefined) return false;
    const TkwSnapType k2 = GetSnapType(AEnt2);
    const TkwCrossProcMaker make = CrossProcOf(k1, k2);
    if (!make) return false;
    std::unique_ptr<TkwCrossProc> proc = make(AEnt1, AEnt2, ABox);
    // Has to come before FindCrossPoint, which takes the entities to be in the procedure's own
    // order.
    proc->CheckType(k1, k2);
    if (!proc->FindCrossPoint()) return false;
    FCrossPoint = proc->CrossPoint();
    return true;
}

TObjectSnapState CrossSnap(const TkwDXFEntity* AEnt1, const TkwDXFEntity* AEnt2, const TFRect& ABox,
                           TFPoint& P) {
    // One object serves every call and holds the last point, so calls must not overlap. P is
    // written only when a crossing was found.
    static TkwSnapCross cross;
    if (!cross.IsCross(AEnt1, AEnt2, ABox)) return {};
    P = cross.CrossPoint();
    return {osIntersection};
}

}  // namespace ravlin
