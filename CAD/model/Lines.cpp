#include "CAD/model/Lines.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/ThreadTables.h"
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

// The cosines and sines of a point figure's circle of that many parts, at its angles 2 pi k /
// parts, kept per thread: a drawing's points share one count, and each point took a sine and a
// cosine a part. Null for counts kept no table of.
const std::vector<std::pair<double, double>>* PointCircle(int32_t parts) {
    if (parts <= 0 || parts > 4096) return nullptr;
    return &KeptPerThread<std::vector<std::pair<double, double>>>(parts, [](int32_t n) {
        std::vector<std::pair<double, double>> table;
        table.reserve(size_t(n) + 1);
        for (int32_t k = 0; k <= n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            table.emplace_back(std::cos(a), std::sin(a));
        }
        return table;
    });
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

void TkwDXFLine::AfterLoad(TkwDXFConverter* converter) {
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
}

void TkwDXFLine::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenLine::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFLine*>(source)) FPoint1 = s->FPoint1;
}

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
    return sq <= kDefaultEps ? 0.0 : std::sqrt(sq);
}

void TkwDXFLine::SetLength(double value) {
    const TFPoint start = Point();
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
    if (!(std::fabs(value) < 2147483647.0)) return;
    const double angle = FloatMod(value, 360);
    const TFPoint start = Point();
    const double sq = SquaredDistanceXY(start, FPoint1);
    const double d = sq <= kDefaultEps ? 0.0 : std::sqrt(sq);
    if (d <= 1e-6) return;
    const double a = DegreesToRadians(angle);
    FPoint1.X = start.X + d * std::cos(a);
    FPoint1.Y = start.Y + d * std::sin(a);
}

// ---------------------------------------------------------------------------------------------

TFPoint TkwDXFPoint::Thickness() const {
    TFPoint t{0, 0, ZThick()};
    if (OwnExtrusion()) OCSPointToWorld(t, *OwnExtrusion());
    return t;
}

TFRect TkwDXFPoint::Box() const {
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
    int32_t mode = converter->PointDisplayMode() & 0xFF;
    const TkwDXFEntity* layer = Layer();
    if (layer && layer->Name() == "DEFPOINTS") mode = 0;
    double size = converter->PointDisplaySize();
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
    if (mode == 0 || mode == 1) {
        FFigure.reset();
        return;
    }
    auto figure = std::make_unique<TkwPointFigure>();
    const TFPoint base = Point();
    auto at = [&](double dx, double dy) {
        TFPoint p{dx, dy, 0};
        if (OwnExtrusion()) OCSPointToWorld(p, *OwnExtrusion());
        return AddFPoint(p, base);
    };
    std::vector<TFPoint>& points = figure->Points;
    const auto stroke = [&](std::initializer_list<TFPoint> add) {
        points.insert(points.end(), add);
        figure->Ends.push_back(uint32_t(points.size()));
    };
    const int32_t shape = mode & 7;
    const int32_t n = !(mode & 32) ? 0 : circleParts > 0 ? circleParts : DefaultCirclePartsCount();
    const auto* turn = mode & 32 ? PointCircle(n) : nullptr;
    // Room for every point at once: the cross or the tick, the circle, the square, and each
    // raised again by a thickness.
    const size_t marks = shape == 0 ? 1 : shape == 2 || shape == 3 ? 4 : shape == 4 ? 2 : 0;
    const size_t circle = !(mode & 32) ? 0 : turn ? turn->size() : size_t(n) + 1;
    const size_t flat = marks + circle + ((mode & 64) ? 5 : 0);
    const bool thick = std::fabs(ZThick()) > 1e-6;
    points.reserve(thick ? 2 * flat : flat);
    switch (shape) {
        case 0:
            stroke({base});
            break;
        case 2:
            stroke({at(0, size), at(0, -size)});
            stroke({at(size, 0), at(-size, 0)});
            break;
        case 3: {
            const double k = size * 0.7071067811865476;
            stroke({at(k, k), at(-k, -k)});
            stroke({at(k, -k), at(-k, k)});
            break;
        }
        case 4:
            stroke({base, at(0, size / 2)});
            break;
        default:
            break;
    }
    if (mode & 32) {
        const double r = size / 2;
        if (turn) {
            for (const auto& [cosine, sine] : *turn) points.push_back(at(r * cosine, r * sine));
        } else {
            for (int32_t k = 0; k <= n; ++k) {
                const double a = 2 * std::numbers::pi * k / n;
                points.push_back(at(r * std::cos(a), r * std::sin(a)));
            }
        }
        stroke({});  // the points pushed above
    }
    if (mode & 64) {
        const double h = size / 2;
        stroke({at(-h, h), at(h, h), at(h, -h), at(-h, -h), at(-h, h)});
    }
    if (thick) {
        // The same strokes again, raised.
        const TFPoint t = Thickness();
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
    FFigure.reset();
}

bool TkwDXFPoint::GetBoxPoints(const TFPointProc& proc, bool) const {
    if (!proc) return true;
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
