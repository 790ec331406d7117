/*
 * Keeps the end point of a line and answers its length, angle and bounding box, and gives a point
 * its display strokes. AfterLoad of a point reads the display mode, size and circle count from the
 * converter and hands them to BuildFigure. That takes the offsets from a shape cached per thread,
 * turns, moves and raises them, and stores the result in FFigure. Box and GetBoxPoints answer from
 * FFigure while it exists. Assigning, freeing or iterating inside a dimension drops it, and the
 * point is plain until it is built again.
 */
#include "CAD/model/Lines.h"

#include <bit>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFLine, TkwDXFPenLine, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFPoint, TkwDXFPenLine, {})

namespace {

TFPoint Raised(const TFPoint& p, double z) {
    return {p.X, p.Y, p.Z + z};
}

// A point figure's strokes as offsets in the point's own plane, before the point places them:
// all points of a drawing share one mode, size and circle count, so the shape is made once for
// the first of them (its circle a sine and a cosine a part) and kept for the next ones.
struct TkwPointShape {
    int32_t Mode = 0;  // a plain point's mode: never kept
    // Kept as bits, so a NaN size matches itself too, where comparing doubles would remake the
    // shape for each point.
    uint64_t SizeBits = 0;
    int32_t Parts = 0;
    // The first point is the point itself rather than an offset from it.
    bool StartsAtPoint = false;
    std::vector<TFPoint> Offsets;
    // Index just past the last point of each stroke. A mode 2 cross gives 2 and 4; a circle of 8
    // parts after it adds 9 points and the end 13.
    TkwInlineVector<uint32_t, 8> Ends;
};

// The low three bits choose the mark; bit 32 adds a circle and bit 64 a square. Mode 98 is 64 + 32
// + 2, so it draws a cross, a circle and a square, four strokes in all.
void MakePointShape(TkwPointShape& shape, int32_t mode, double size, int32_t parts) {
    shape.Mode = 0;  // kept for no mode until made whole
    // Marks 0 and 4 are the two whose first offset is zero, which BuildFigure replaces by the
    // exact point.
    shape.StartsAtPoint = (mode & 7) == 0 || (mode & 7) == 4;
    std::vector<TFPoint>& points = shape.Offsets;
    points.clear();
    shape.Ends.clear();
    // Closes the stroke at the current point count, so an empty list closes over points pushed
    // directly before the call.
    const auto stroke = [&](std::initializer_list<TFPoint> add) {
        points.insert(points.end(), add);
        shape.Ends.push_back(uint32_t(points.size()));
    };
    switch (mode & 7) {
        case 0:
            stroke({{0, 0, 0}});
            break;
        case 2:
            stroke({{0, size, 0}, {0, -size, 0}});
            stroke({{size, 0, 0}, {-size, 0, 0}});
            break;
        case 3: {
            // Times the square root of one half, so that a diagonal arm is as long as an upright
            // one: size 2 gives k = 1.414 and a tip 2 away from the centre.
            const double k = size * 0.7071067811865476;
            stroke({{k, k, 0}, {-k, -k, 0}});
            stroke({{k, -k, 0}, {-k, k, 0}});
            break;
        }
        case 4:
            stroke({{0, 0, 0}, {0, size / 2, 0}});
            break;
        // Mark 1 has no strokes of its own; mode 33 shows the circle alone.
        default:
            break;
    }
    if (mode & 32) {
        const double r = size / 2;
        // Runs to parts inclusive, so the last point comes back to the angle of the first and
        // closes the circle: 8 parts make 9 points.
        for (int32_t k = 0; k <= parts; ++k) {
            const double a = 2 * std::numbers::pi * k / parts;
            points.push_back({r * std::cos(a), r * std::sin(a), 0});
        }
        stroke({});  // the points pushed above
    }
    if (mode & 64) {
        const double h = size / 2;
        // The first corner is repeated to close the square. With size 2 the corners lie at 1 and
        // -1, and a circle of radius 1 touches the sides.
        stroke({{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}, {-h, h, 0}});
    }
    shape.Mode = mode;
    shape.SizeBits = std::bit_cast<uint64_t>(size);
    shape.Parts = parts;
}

// The shape of a figure's mode, size and circle count (0 without a circle), made again only
// when one of them changes.
const TkwPointShape& PointShape(int32_t mode, double size, int32_t parts) {
    // One per thread, so no lock is needed. The reference returned stays valid, but its content
    // changes with the next call on this thread for another mode, size or count.
    thread_local TkwPointShape shape;
    // The size's bits: -0 draws other offsets than 0.
    if (shape.Mode != mode || shape.SizeBits != std::bit_cast<uint64_t>(size) ||
        shape.Parts != parts)
        MakePointShape(shape, mode, size, parts);
    return shape;
}
}  // namespace

std::array<TkwXmlField, 3> TkwDXFLine::XmlFields() {
    // Length and angle follow from the points: written for readers of the file only.
    return {{{kIdPoint1, &FPoint1},
             {kIdLength, XmlProperty<&TkwDXFLine::Length, &XmlUnread>(this)},
             XmlUnlessDefault({kIdAngle, XmlProperty<&TkwDXFLine::Angle, &XmlUnread>(this)},
                              Angle() == 0)}};
}

int32_t TkwDXFLine::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenLine::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFLine::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                     IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFPenLine::LoadXMLAttribute(id, node, result, isChild);
    // The base class has the first say; only its -1 passes the attribute on to the line's own
    // fields.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

TFRect TkwDXFLine::Box() const {
    TFRect box = EmptyFRect();
    ExpandFRect(box, Point());
    ExpandFRect(box, FPoint1);
    if (ZThick() != 0) {
        ExpandFRect(box, Raised(Point(), ZThick()));
        ExpandFRect(box, Raised(FPoint1, ZThick()));
    }
    return box;
}

// Does not call the base method, unlike the point's AfterLoad.
void TkwDXFLine::AfterLoad(TkwDXFConverter* converter) {
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
}

void TkwDXFLine::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenLine::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFLine*>(source)) FPoint1 = s->FPoint1;
}

// Without thickness the two ends are enough. An empty proc is allowed and still gets true.
bool TkwDXFLine::GetBoxPoints(const TFPointProc& proc, bool full) const {
    if (ZThick() != 0) return TkwDXFPenLine::GetBoxPoints(proc, full);
    if (proc) {
        proc(Point());
        proc(FPoint1);
    }
    return true;
}

void TkwDXFLine::SetLine(const TkwLine& value) {
    SetPoint(value.Point1);
    FPoint1 = value.Point2;
}

double TkwDXFLine::Length() const {
    const double sq = SquaredDistanceFPoint(Point(), FPoint1);
    // The tolerance is held against the squared distance, so the shortest length reported is about
    // the root of kDefaultEps.
    return sq <= kDefaultEps ? 0.0 : std::sqrt(sq);
}

// Scales the vector from the start: an end at (3, 4) from the origin has length 5, so a value of
// 10 doubles it to (6, 8).
void TkwDXFLine::SetLength(double value) {
    const TFPoint start = Point();
    // Ends that coincide give no direction to stretch along, so the line stays as it is.
    if (IsEqualFPoints(start, FPoint1, kDefaultEps)) return;
    const double length = Length();
    if (IsZeroEps(value) || length <= 1e-6) {
        FPoint1 = start;
        return;
    }
    FPoint1 = AddFPoint(start, MultiplyFPoint(SubFPoint(FPoint1, start), value / length));
}

double TkwDXFLine::Angle() const {
    return GetAngleOfVector(Point(), FPoint1, 0, 1, 1, kDefaultEps);
}

void TkwDXFLine::SetAngle(double value) {
    // Written as a negation so that NaN, which fails every comparison, is turned away along with
    // infinities.
    if (!(std::fabs(value) < 2147483647.0)) return;
    const double angle = FloatMod(value, 360);
    const TFPoint start = Point();
    // Measured in XY alone, so the length seen from above is kept: from the origin, an end at (3,
    // 4, 7) set to 90 degrees goes to (0, 5, 7).
    const double sq = SquaredDistanceXY(start, FPoint1);
    const double d = sq <= kDefaultEps ? 0.0 : std::sqrt(sq);
    // A line that runs along Z has no direction in XY to turn.
    if (d <= 1e-6) return;
    const double a = DegreesToRadians(angle);
    FPoint1.X = start.X + d * std::cos(a);
    FPoint1.Y = start.Y + d * std::sin(a);
}

// ---------------------------------------------------------------------------------------------

TFPoint TkwDXFPoint::Thickness() const {
    // The thickness runs along the point's own Z axis and is turned into world coordinates when
    // the point has an extrusion.
    TFPoint t{0, 0, ZThick()};
    if (OwnExtrusion()) OCSPointToWorld(t, *OwnExtrusion());
    return t;
}

TFRect TkwDXFPoint::Box() const {
    // The figure's box already takes in the raised strokes.
    if (FFigure) return FFigure->Box;
    TFRect box = EmptyFRect();
    ExpandFRect(box, Point());
    ExpandFRect(box, Raised(Point(), ZThick()));
    return box;
}

void TkwDXFPoint::BeforeFree() {
    TkwDXFPenLine::BeforeFree();
    FFigure.reset();
}

void TkwDXFPoint::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenLine::AfterLoad(converter);
    if (!converter) {
        FFigure.reset();
        return;
    }
    // The mark and both frame flags, the bits that MakePointShape tests, lie in the low byte.
    int32_t mode = converter->PointDisplayMode() & 0xFF;
    const TkwDXFEntity* layer = Layer();
    if (layer && layer->Name() == "DEFPOINTS") mode = 0;
    double size = converter->PointDisplaySize();
    // A size of zero would collapse all strokes into the point.
    if (std::fabs(size) < 1e-6) size = 1;
    BuildFigure(mode, size, converter->NumberOfPartsInCircle());
}

int32_t TkwDXFPoint::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                     const TkwCADEntityProc& finishProc) {
    const TkwCADIterate* params = converter ? converter->Params() : nullptr;
    // Definition points of dimensions show as dots whatever the drawing's point style.
    if (params && params->Insert && params->Insert->EntType() == ceDimension) FFigure.reset();
    return TkwDXFPenLine::IterateFiltered(converter, proc, finishProc);
}

void TkwDXFPoint::BuildFigure(int32_t mode, double size, int32_t circleParts) {
    // Only these exact values are plain; mode 32 goes on and builds a dot inside a circle.
    if (mode == 0 || mode == 1) {
        FFigure.reset();
        return;
    }
    // Zero without a circle, so that a changed circle count does not remake a shape that has none.
    const int32_t parts = !(mode & 32)      ? 0
                          : circleParts > 0 ? circleParts
                                            : DefaultCirclePartsCount();
    const TkwPointShape& shape = PointShape(mode, size, parts);
    // Filled apart and moved into FFigure at the end, so a failed allocation leaves the former
    // figure in place.
    auto figure = std::make_unique<TkwPointFigure>();
    const TFPoint base = Point();
    const TFPoint* extrusion = OwnExtrusion();
    const bool thick = std::fabs(ZThick()) > 1e-6;
    std::vector<TFPoint>& points = figure->Points;
    // Room for every point at once, each raised again by a thickness.
    points.reserve(thick ? 2 * shape.Offsets.size() : shape.Offsets.size());
    points.assign(shape.Offsets.begin(), shape.Offsets.end());
    if (extrusion)
        for (TFPoint& p : points) OCSPointToWorld(p, *extrusion);
    // Moved after the turn: the extrusion turns offsets about the origin, and turning them with
    // the base added would carry the point away.
    for (TFPoint& p : points) p = AddFPoint(p, base);
    // The point itself, not the point plus a zero that turns its -0 coordinates into +0.
    if (shape.StartsAtPoint) points.front() = base;
    figure->Ends = shape.Ends;
    if (thick) {
        // The same strokes again, raised.
        const TFPoint t = Thickness();
        // Counted before the loops, since both lists grow in them. A cross with ends 2 and 4 has 4
        // points, so its raised copy adds the ends 6 and 8.
        const size_t count = points.size(), strokes = figure->Ends.size();
        for (size_t i = 0; i < count; ++i) points.push_back(AddFPoint(points[i], t));
        for (size_t k = 0; k < strokes; ++k)
            figure->Ends.push_back(uint32_t(count + figure->Ends[k]));
    }
    figure->Box = EmptyFRect();
    for (const TFPoint& p : points) ExpandFRect(figure->Box, p);
    FFigure = std::move(figure);
}

void TkwDXFPoint::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenLine::AssignEntity(source);
    // The strokes were built around the former position; the next AfterLoad makes new ones.
    FFigure.reset();
}

bool TkwDXFPoint::GetBoxPoints(const TFPointProc& proc, bool) const {
    if (!proc) return true;
    // Two opposite corners are enough to span the box.
    if (FFigure) {
        const TFRect& b = FFigure->Box;
        proc({b.Left, b.Bottom, b.Z1});
        proc({b.Right, b.Top, b.Z2});
        return true;
    }
    proc(Point());
    proc(AddFPoint(Point(), Thickness()));
    return true;
}

}  // namespace ravlin
