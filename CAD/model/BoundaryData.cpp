/*
 * Holds the boundary paths of a polygon, fills them from drawing entities or XML, and turns them
 * into point lists. SetBoundariesFromEntities lets PathBuilder sort entities into paths: closed
 * curves get their own, open ones share one until a null entity ends it. BuildBoundaryPolylines
 * then computes the edge points, has EdgeChainer order the edges through the cell lookup of
 * EndGrid, splits a path that falls into several chains, and lets EmitChain write one polyline for
 * each. Building changes the paths themselves: edges move, can be turned round and lose their
 * computed points, and path indexes shift after a split.
 */
#include "CAD/model/BoundaryData.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "CAD/base/Boxes.h"
#include "CAD/base/Constants.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Splines.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

// The empty braces leave the class without extra entries here; XML fields come from XmlFields
// below.
KW_DEFINE_OBJECT_CLASS(TkwCADBoundaryData, TkwListObject, {})

namespace {

// The grid's cell width and the limit in Find must come from this one distance. With cells
// narrower than the limit, an end within reach could lie outside the nine cells searched.
constexpr double kJoin = TkwCADBoundaryData::kJoinDistance;
// Find compares squared distances, so the limit is squared too and no root is taken.
constexpr double kJoin2 = kJoin * kJoin;

double Sq(const TF2DPoint& a, const TF2DPoint& b) {
    return SquaredDistanceF2DPoint(a, b);
}

// A copy of both ends of one edge, taken before any edge moves. Its index in the vector is the
// edge number used throughout the chaining.
struct Ends {
    TF2DPoint Start, End;
};

// The edge ends sorted into cells as wide as the join distance: the ends near a point lie in
// the nine cells around it, so a search does not look at every edge.
class EndGrid {
public:
    // Each edge gives two entries with the same number, so a search can reach it from either end
    // and may report it twice.
    explicit EndGrid(const std::vector<Ends>& ends) {
        FEntries.reserve(ends.size() * 2);
        for (size_t k = 0; k < ends.size(); ++k)
            for (const TF2DPoint& p : {ends[k].Start, ends[k].End})
                FEntries.push_back({CellOf(p.X), CellOf(p.Y), int32_t(k)});
        // Sorting by column and then row puts the three rows wanted from one column side by side,
        // which ForNear relies on.
        std::sort(FEntries.begin(), FEntries.end(), [](const Entry& a, const Entry& b) {
            return a.X != b.X ? a.X < b.X : a.Y < b.Y;
        });
    }

    // Calls f with the edge number for each end in the nine cells around p. Being in these cells
    // does not mean being within the join distance; f has to measure that itself.
    template <class F>
    void ForNear(const TF2DPoint& p, F&& f) const {
        const int64_t cx = CellOf(p.X), cy = CellOf(p.Y);
        for (int64_t x = cx - 1; x <= cx + 1; ++x) {
            // Must order exactly as the sort in the constructor does, or lower_bound would start
            // at the wrong entry.
            const auto less = [](const Entry& e, const std::pair<int64_t, int64_t>& key) {
                return e.X != key.first ? e.X < key.first : e.Y < key.second;
            };
            auto it = std::lower_bound(FEntries.begin(), FEntries.end(),
                                       std::pair<int64_t, int64_t>{x, cy - 1}, less);
            // For a point in cell (5, 7), column 4 is entered at the first entry not before (4, 6)
            // and left after (4, 8); columns 5 and 6 follow in the same way.
            for (; it != FEntries.end() && it->X == x && it->Y <= cy + 1; ++it) f(it->Edge);
        }
    }

private:
    struct Entry {
        int64_t X, Y;
        int32_t Edge;
    };

    // Far-out and non-finite coordinates share the outermost cells; they meet nothing they
    // should not, as distances decide.
    static int64_t CellOf(double v) {
        // Well inside the int64_t range of about 9.2e18, so the steps to neighbouring cells and
        // the + 2 below cannot overflow.
        constexpr double kLimit = 4e18;
        const double c = std::floor(v / kJoin);
        // NaN passes through clamp, and converting it to an integer is undefined, so it gets a
        // cell of its own. Two past the limit, that cell is no neighbour of the outermost one.
        if (std::isnan(c)) return int64_t(kLimit) + 2;
        return int64_t(std::clamp(c, -kLimit, kLimit));
    }

    std::vector<Entry> FEntries;
};

// Run leaves the chains end to end in the edge vector, so the counts alone mark where each one
// begins.
struct ChainInfo {
    size_t Count;
    // The first edge's start meets the next edge: it runs against its stored direction.
    bool FirstBackward;
};

// Puts the edges of a path into chains: each edge is followed by the one whose nearer end lies
// nearest to its free end, within the join distance, the earlier one of two as near. A chain
// that cannot go on forward is grown at its front; what is left starts the next chain.
class EdgeChainer {
public:
    // Expects no null edges, and computed points wherever an edge takes its ends from them,
    // because Collect reads both ends of each edge here.
    explicit EdgeChainer(std::vector<std::unique_ptr<Tkw2DCurve>>& edges)
        : FEdges(edges),
          FEnds(Collect(edges)),
          FGrid(FEnds),
          FOrder(edges.size()),
          FPos(edges.size()),
          FUsed(edges.size(), 0) {
        std::iota(FOrder.begin(), FOrder.end(), 0);
        std::iota(FPos.begin(), FPos.end(), 0);
        FEnd = FOrder.size();
    }

    // Reorders the edges chain after chain.
    std::vector<ChainInfo> Run() {
        // Takes the first unchained edge as seed and grows forward from its end, then backward
        // from its start. Say C ends at the start of A and B touches neither: seed A finds nothing
        // ahead, the front takes C, and the chain is C, A with Count 1 + 0 + 1 - 0 = 2. B is left
        // to seed the next chain.
        std::vector<ChainInfo> chains;
        std::vector<int32_t> result;
        result.reserve(FOrder.size());
        std::vector<int32_t> front;
        size_t start = 0;
        while (start < FEnd) {
            size_t i = start;
            // Marked before the first search, otherwise the seed could be found as its own
            // neighbour.
            FUsed[size_t(FOrder[i])] = 1;
            TF2DPoint free = FEnds[size_t(FOrder[i])].End;
            bool byStart = false;
            for (int32_t k; i + 1 < FEnd && (k = Find(free, byStart)) >= 0; ++i) {
                Place(k, i + 1);
                // The edge was met at one end, so the chain goes on from the other.
                free = byStart ? FEnds[size_t(k)].End : FEnds[size_t(k)].Start;
            }
            front.clear();
            bool firstBackward = false;
            // With no edge left over there is nothing to put in front, and the search is spared.
            if (i + 1 < FEnd) {
                free = FEnds[size_t(FOrder[start])].Start;
                for (int32_t k; (k = Find(free, byStart)) >= 0;) {
                    // Front edges are only marked here and keep their places in FOrder, since the
                    // positions before them already hold the forward part; Compact removes them
                    // afterwards.
                    FUsed[size_t(k)] = 1;
                    front.push_back(k);
                    // The last edge taken becomes the first of the chain. If its start was the end
                    // that met, it has to run from its end to its start. Without a front the seed
                    // leads and runs forward.
                    firstBackward = byStart;
                    free = byStart ? FEnds[size_t(k)].End : FEnds[size_t(k)].Start;
                }
            }
            // The front was collected outward from the seed, so it is written in reverse.
            result.insert(result.end(), front.rbegin(), front.rend());
            result.insert(result.end(), FOrder.begin() + ptrdiff_t(start),
                          FOrder.begin() + ptrdiff_t(i + 1));
            chains.push_back({front.size() + i + 1 - start, firstBackward});
            start = i + 1;
            // Must follow the move of start: Compact drops used edges from there on, and only
            // those the front took can be among them.
            if (!front.empty()) Compact(start);
        }
        // Each edge number stands in result exactly once, so moving the edges by it leaves no
        // empty slot.
        std::vector<std::unique_ptr<Tkw2DCurve>> ordered(FEdges.size());
        for (size_t p = 0; p < result.size(); ++p)
            ordered[p] = std::move(FEdges[size_t(result[p])]);
        FEdges.swap(ordered);
        return chains;
    }

private:
    static std::vector<Ends> Collect(const std::vector<std::unique_ptr<Tkw2DCurve>>& edges) {
        std::vector<Ends> ends;
        ends.reserve(edges.size());
        for (const auto& e : edges) ends.push_back({e->StartPoint(), e->EndPoint()});
        return ends;
    }

    // The nearest edge not yet chained; of its ends the end counts only when strictly nearer.
    int32_t Find(const TF2DPoint& p, bool& byStart) const {
        int32_t best = -1;
        double bestDistance = 0;
        FGrid.ForNear(p, [&](int32_t k) {
            if (FUsed[size_t(k)]) return;
            const double ds = Sq(FEnds[size_t(k)].Start, p), de = Sq(FEnds[size_t(k)].End, p);
            // With both ends equally near, as on a closed edge, the start is taken.
            const bool start = !(de < ds);
            const double d = start ? ds : de;
            // Written as a negation so that a NaN distance is turned away as well.
            if (!(d < kJoin2)) return;
            // Equal distances go by the present place in FOrder, which Place may have changed, not
            // by the original edge number. An edge reported twice cannot displace itself, as its
            // position is not less than its own.
            if (best < 0 || d < bestDistance ||
                (d == bestDistance && FPos[size_t(k)] < FPos[size_t(best)])) {
                best = k;
                bestDistance = d;
                byStart = start;
            }
        });
        return best;
    }

    // Swaps edge k into the position; the edge there takes k's old place.
    void Place(int32_t k, size_t position) {
        // With FOrder A, B, C, placing C at position 1 gives A, C, B. FPos has to stay the exact
        // inverse of FOrder, so both entries change together. An edge already in its place is
        // swapped with itself.
        const int32_t old = FPos[size_t(k)], other = FOrder[position];
        FOrder[size_t(old)] = other;
        FPos[size_t(other)] = old;
        FOrder[position] = k;
        FPos[size_t(k)] = int32_t(position);
        FUsed[size_t(k)] = 1;
    }

    // Drops the edges a front took from the rest, keeping the order of the others.
    void Compact(size_t start) {
        // Writing never overtakes reading, so the list can be packed in place.
        size_t w = start;
        for (size_t p = start; p < FEnd; ++p) {
            const int32_t k = FOrder[p];
            if (FUsed[size_t(k)]) continue;
            FOrder[w] = k;
            FPos[size_t(k)] = int32_t(w);
            ++w;
        }
        FEnd = w;
    }

    // The order of these members matters: FGrid is built from FEnds, and members are initialised
    // in the order they are declared.
    std::vector<std::unique_ptr<Tkw2DCurve>>& FEdges;
    std::vector<Ends> FEnds;
    EndGrid FGrid;
    // FOrder gives the edge at a position, FPos the position of an edge. Only positions below FEnd
    // are still in play.
    std::vector<int32_t> FOrder, FPos;
    std::vector<uint8_t> FUsed;
    size_t FEnd = 0;
};

// Each edge after the first runs on from the last point given, turned round when its start is
// not the farther end from there. A point equal to the one before it is given once.
void EmitChain(std::span<const std::unique_ptr<Tkw2DCurve>> chain, bool firstBackward,
               TF2DPointList& out) {
    // The last point visited, kept even when it was not written because it equalled the one
    // before.
    TF2DPoint last{};
    for (size_t e = 0; e < chain.size(); ++e) {
        Tkw2DCurve& edge = *chain[e];
        // The start and end used here come from the computed points on some edges, so those must
        // still be present. An edge whose ends are equally far from the last point counts as
        // backward.
        const bool backward =
            e == 0 ? firstBackward : !(Sq(edge.EndPoint(), last) > Sq(edge.StartPoint(), last));
        const int32_t count = edge.Count();
        for (int32_t k = 0; k < count; ++k) {
            const TF2DPoint p = edge.GetPoints(backward ? count - 1 - k : k);
            if (out.Count() == 0 || !IsEqualF2DPoints(out.Last(), p)) out.Add(p);
            last = p;
        }
        // Only after the points were read: reversing first would make the index count above run
        // the wrong way. The points are dropped next, so no recalculation is asked for.
        if (backward) edge.Reverse(false);
        edge.ClearPoints();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Tkw2DBoundaryList* TkwCADBoundaryData::Boundaries(int32_t index) const {
    return index >= 0 && index < Count() ? FBoundaries[size_t(index)].get() : nullptr;
}

// The path belongs to this object. The pointer stays good while further paths are added, because
// the vector moves only the owning pointers, not the paths.
Tkw2DBoundaryList* TkwCADBoundaryData::AddBoundaryList(uint8_t flags) {
    FBoundaries.push_back(std::make_unique<Tkw2DBoundaryList>());
    FBoundaries.back()->SetBoundaryType(flags);
    return FBoundaries.back().get();
}

// Appends to the paths already here and passes over null and empty ones. Copying from itself does
// nothing instead of doubling the paths.
void TkwCADBoundaryData::CopyBoundaries(const TkwCADBoundaryData& source) {
    if (&source == this) return;
    FBoundaries.reserve(FBoundaries.size() + source.FBoundaries.size());
    for (const auto& path : source.FBoundaries)
        if (path && path->Count() > 0) {
            FBoundaries.push_back(std::make_unique<Tkw2DBoundaryList>());
            FBoundaries.back()->AssignBoundary(*path);
        }
}

void TkwCADBoundaryData::ClearBoundaries(bool clearCapacity) {
    FBoundaries.clear();
    if (clearCapacity) FBoundaries.shrink_to_fit();
}

// The test for itself has to come before clearing, or the source would be emptied before it is
// copied.
void TkwCADBoundaryData::AssignBoundaryData(const TkwCADBoundaryData& source) {
    if (&source == this) return;
    ClearBoundaries(true);
    CopyBoundaries(source);
}

// A path marked not used is skipped for any purpose; the other tests count only for solid fills.
// There the textbox bit alone skips a path even when it is derived, while textbox together with
// outermost keeps it.
bool TkwCADBoundaryData::IsSkipped(uint8_t flags, bool solid) {
    if (flags & kBoundaryNotUsed) return true;
    if (!solid) return false;
    // Fills leave out text boxes and flag values the formats do not define, unless derived.
    return (flags > 31 && !(flags & kBoundaryDerived)) ||
           (flags & (kBoundaryTextbox | kBoundaryOutermost)) == kBoundaryTextbox;
}

// Inserting may move the vector's storage but not the path objects, so a reference to another
// path's edges held by the caller stays valid.
void TkwCADBoundaryData::SplitOff(size_t index, std::vector<std::unique_ptr<Tkw2DCurve>> rest) {
    auto path = std::make_unique<Tkw2DBoundaryList>();
    path->SetBoundaryType(FBoundaries[index]->BoundaryType());
    path->Edges() = std::move(rest);
    FBoundaries.insert(FBoundaries.begin() + ptrdiff_t(index) + 1, std::move(path));
}

// Stops at the first null path. Empty and skipped paths give no polyline, so a polyline's index
// need not match that of its path.
void TkwCADBoundaryData::BuildBoundaryPolylines(TkwBoundaryPolylines& polylines, bool solid) {
    polylines.clear();
    for (size_t p = 0; p < FBoundaries.size() && FBoundaries[p]; ++p) {
        auto& edges = FBoundaries[p]->Edges();
        // The chaining reads every edge without a null test, so null entries go first.
        std::erase(edges, nullptr);
        if (edges.empty() || IsSkipped(FBoundaries[p]->BoundaryType(), solid)) continue;
        // Must come before the chaining, which needs the ends of the flattened edges.
        for (const auto& edge : edges) edge->CalcPoints();
        const std::vector<ChainInfo> chains = EdgeChainer(edges).Run();
        // Split paths go in right after this one, in chain order, and are done here.
        size_t end = edges.size();
        // Works from the last chain to the second, each inserted right after p, so that they end
        // up in chain order. With counts 3, 2, 1 over six edges, edge 5 is split off first, then 3
        // and 4, and the path keeps 0 to 2.
        for (size_t c = chains.size(); c-- > 1;) {
            const size_t begin = end - chains[c].Count;
            SplitOff(p, {std::make_move_iterator(edges.begin() + ptrdiff_t(begin)),
                         std::make_move_iterator(edges.begin() + ptrdiff_t(end))});
            end = begin;
        }
        // Cuts off the slots whose edges were moved away. There is a first chain because the path
        // was not empty.
        edges.resize(chains[0].Count);
        for (size_t c = 0; c < chains.size(); ++c) {
            polylines.push_back(std::make_unique<TF2DPointList>());
            EmitChain(FBoundaries[p + c]->Edges(), chains[c].FirstBackward, *polylines.back());
        }
        // Steps over the paths just split off; they are already written, and visiting them again
        // would give them a second polyline.
        p += chains.size() - 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Paths from drawing entities

namespace {

class PathBuilder {
public:
    PathBuilder(TkwCADBoundaryData& data, bool keepOpen) : FData(data), FKeepOpen(keepOpen) {}

    // False for an entity that gives no outline.
    bool Add(TkwDXFEntity* entity, bool allPolylines) {
        // Only the low seven bits choose the case; the cast in each case then confirms the class.
        switch (TkwCADEntities(entity->EntType() & 0x7F)) {
            case ceLine:
                if (auto* line = dynamic_cast<TkwDXFLine*>(entity)) {
                    Open()->Add(std::make_unique<Tkw2DLine>(XY(line->Point()), XY(line->Point1())));
                    return true;
                }
                return false;
            case ceCircle:
            case ceArc:
                return Take<TkwDXFCircle>(entity, [&](auto& c) { AddArc(c); });
            case ceEllipse:
                return Take<TkwDXFEllipse>(entity, [&](auto& e) { AddEllipse(e); });
            case ceSpline:
                return Take<TkwDXFSpline>(entity, [&](auto& s) { AddSpline(s); });
            case cePolyline:
            case ceLWPolyline:
                return Take<TkwDXFPolyline>(entity, [&](auto& p) { AddPolyline(p, allPolylines); });
            default:
                return false;
        }
    }

    void EndOpenPath() { FOpen = nullptr; }

private:
    static TF2DPoint XY(const TFPoint& p) { return {p.X, p.Y}; }

    // The result tells whether the entity has class T, not whether add put an edge into a path.
    template <class T, class F>
    static bool Take(TkwDXFEntity* entity, F&& add) {
        auto* e = dynamic_cast<T*>(entity);
        if (e) add(*e);
        return e != nullptr;
    }

    // The shared path is made only when the first open entity needs it.
    Tkw2DBoundaryList* Open() {
        if (!FOpen) FOpen = FData.AddBoundaryList(kBoundaryExternal);
        return FOpen;
    }

    Tkw2DBoundaryList* Target(const TkwCADBasePolyline& curve) {
        return curve.Closed() ? FData.AddBoundaryList(kBoundaryExternal) : Open();
    }

    void AddArc(const TkwDXFCircle& circle) {
        auto arc = std::make_unique<Tkw2DArc>();
        arc->SetCenterPoint(XY(circle.Point()));
        arc->SetRadius(circle.Radius());
        arc->SetCounterClockWise(true);
        if (auto* a = dynamic_cast<const TkwDXFArc*>(&circle)) {
            arc->SetStartParam(a->StartAngle());
            arc->SetEndParam(a->EndAngle());
        } else {
            // The start angle keeps its default of 0, so a full circle runs from 0 to 360.
            arc->SetEndParam(360);
        }
        Target(circle)->Add(std::move(arc));
    }

    void AddEllipse(const TkwDXFEllipse& source) {
        auto ellipse = std::make_unique<Tkw2DEllipse>();
        ellipse->SetCenterPoint(XY(source.Point()));
        ellipse->SetMajorPoint(XY(source.RadPt()));
        ellipse->SetRadius(source.Ratio());
        ellipse->SetStartParam(source.StartAngle());
        ellipse->SetEndParam(source.EndAngle());
        // The constructor switches this flag on; cleared, the entity's angles are used as
        // parameters without conversion.
        ellipse->SetIsAngleInParam(false);
        ellipse->SetCounterClockWise(true);
        Target(source)->Add(std::move(ellipse));
    }

    void AddSpline(const TkwDXFSpline& source) {
        if (source.IsByAngles()) {
            const TFPointList& pts = source.PolyPoints();
            // Leaves before Target is called, so too few points do not create an empty path.
            if (pts.Count() <= 2) return;
            Tkw2DBoundaryList* path = Target(source);
            for (int32_t i = 1; i < pts.Count(); ++i)
                path->Add(std::make_unique<Tkw2DLine>(XY(pts[i - 1]), XY(pts[i])));
            // Four points of a closed curve give three lines and this closing one. It is stored
            // from first to last point; chaining can turn it round.
            if (source.Closed())
                path->Add(std::make_unique<Tkw2DLine>(XY(pts.First()), XY(pts.Last())));
            return;
        }
        auto spline = std::make_unique<Tkw2DSpline>();
        spline->SetDegree(source.Degree());
        for (const TFPoint& c : source.Controls()) spline->AddControl(XY(c));
        for (float k : source.Knots()) spline->AddKnot(k);
        Target(source)->Add(std::move(spline));
    }

    void AddPolyline(const TkwDXFPolyline& source, bool allPolylines) {
        // Open polylines become whole polygons only if the entities are all polylines and keepOpen
        // is off. Next to a line, say, they are broken into line edges on the shared path, where
        // they can join it.
        if ((allPolylines && !FKeepOpen) || source.Closed()) {
            auto poly = std::make_unique<Tkw2DPolyline>();
            for (int32_t i = 0; i < source.VertexCount(); ++i) {
                const TkwDXFVertex* v = source.GetVertex(i);
                const TF2DPoint p = XY(v->Point());
                const TF2DPoint* last = poly->GetLastVertex();
                if (last && IsEqualF2DPoints(*last, p)) continue;
                poly->AddVertex(p);
                // Has to follow AddVertex, because a bulge goes to the latest vertex. Nearly
                // straight segments store none.
                if (std::fabs(v->Bulge()) > 1e-6) poly->AddBulge(float(v->Bulge()));
            }
            // A polyline that already ends on its first vertex needs no closing segment, so it is
            // not marked closed.
            if (poly->VertexCount() > 0 && !IsEqualF2DPoints(poly->EndPoint(), poly->GetVertex(0)))
                poly->SetClosed(true);
            FData.AddBoundaryList(kBoundaryExternal | kBoundaryPolyline | kBoundaryDerived)
                ->Add(std::move(poly));
            return;
        }
        const TFPointList& pts = source.PolyPoints();
        if (pts.Count() < 2) return;
        Tkw2DBoundaryList* path = Open();
        for (int32_t i = 1; i < pts.Count(); ++i)
            if (!IsEqualF2DPoints(XY(pts[i - 1]), XY(pts[i])))
                path->Add(std::make_unique<Tkw2DLine>(XY(pts[i - 1]), XY(pts[i])));
    }

    TkwCADBoundaryData& FData;
    bool FKeepOpen;
    // Owned by FData; null means that the next open entity starts a new path.
    Tkw2DBoundaryList* FOpen = nullptr;
};

void UniteBox(TFRect& box, const TFRect& other) {
    // A bad box would spoil the total, so it is left out.
    if (IsBadFRect(other)) return;
    ExpandFRect(box, other.TopLeft());
    ExpandFRect(box, other.BottomRight());
}

}  // namespace

void TkwCADBoundaryData::SetBoundariesFromEntities(std::span<TkwDXFEntity* const> entities,
                                                   bool keepOpen, TFRect& box) {
    // Keeps the capacity, as the vector is about to be filled again.
    ClearBoundaries(false);
    FBoundaries.reserve(entities.size());
    box = EmptyFRect();
    // Null separators do not count against it, and an empty list gives true.
    const bool allPolylines = std::all_of(entities.begin(), entities.end(), [](TkwDXFEntity* e) {
        return !e || e->EntType() == cePolyline || e->EntType() == ceLWPolyline;
    });
    PathBuilder builder(*this, keepOpen);
    for (TkwDXFEntity* entity : entities) {
        if (!entity) {
            // A null entry separates groups of open entities: those after it do not share a path
            // with those before.
            builder.EndOpenPath();
            continue;
        }
        if (builder.Add(entity, allPolylines)) UniteBox(box, entity->Box());
    }
}

// ---------------------------------------------------------------------------------------------
// XML

namespace {

// A path's own attributes.
std::array<TkwXmlField, 1> PathXmlFields(Tkw2DBoundaryList& path) {
    using P = Tkw2DBoundaryList;
    // The field works on the path through its address, so the path must outlive the array.
    return {{{kIdFlags, XmlProperty<&P::BoundaryType, &P::SetBoundaryType>(&path)}}};
}

// A path's element: its flags, always, and its edges.
void SavePath(Tkw2DBoundaryList& path, TkwNode* element, TkwXMLModes mode) {
    SaveXmlFields(element, {}, PathXmlFields(path));
    for (int32_t i = 0; i < path.Count(); ++i)
        if (Tkw2DCurve* edge = path.Items(i)) edge->ToXML(element, mode);
}

}  // namespace

std::array<TkwXmlField, 1> TkwCADBoundaryData::XmlFields() {
    using B = TkwCADBoundaryData;
    return {{{kIdBoundary, XmlEachChild<&B::FBoundaries, &SavePath, &B::ReadBoundary>(this)}}};
}

int32_t TkwCADBoundaryData::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwListObject::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADBoundaryData::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                             IkwResultNode* result, bool isChild) {
    // A result of -1 from the base class means the attribute was not handled there, and only then
    // are the fields of this class tried.
    const int32_t r = TkwListObject::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwCADBoundaryData::ReadBoundary(TkwNodeSample* node, IkwResultNode* result) {
    // The external flag is the starting value and stays if the element carries no flags of its
    // own.
    Tkw2DBoundaryList* path = AddBoundaryList(kBoundaryExternal);
    LoadXmlNodeFields(node, PathXmlFields(*path));
    for (int32_t i = 0, n = node->ChildNodesCount(); i < n; ++i) {
        TkwNodeSample* child = node->GetChildNode(i);
        // The element name chooses the class, so the edge classes must be registered before
        // reading.
        const TkwObjectClass* cls = FindRegisteredClass(child->Name());
        // Only edges: any other class named here is not made at all.
        if (!cls || !cls->InheritsFrom(Tkw2DCurve::ClassInfo())) continue;
        std::unique_ptr<Tkw2DCurve> edge = CreateObjectAs<Tkw2DCurve>(*cls);
        if (!edge) continue;
        // The path takes ownership before the edge is read; the plain pointer stays valid because
        // the path keeps the same object.
        Tkw2DCurve* raw = edge.get();
        path->Add(std::move(edge));
        raw->FromXML(child, result);
    }
}

}  // namespace ravlin
