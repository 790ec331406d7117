/*
 * Holds the geometry of the SVG shapes and turns it into drawing entities. Values arrive through
 * the setters or, from a stored record, item by item under group codes; each class handles its own
 * codes, and those built on the point pass the rest to their base. BuildEntities then makes
 * points, circles, ellipses, polylines or images. Most of them go through AddStrokeEntity, while
 * lines and pictures are placed in the block directly. The last function registers the classes so
 * that they can be made by kind or by name.
 */
#include "CAD/import/svg/SvgShapes.h"

#include <algorithm>
#include <cmath>

#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgTexts.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/GeometryRoutines.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

// The second name in each line is the direct base class and has to agree with the header.
KW_DEFINE_OBJECT_CLASS(TkwSVGEntity, TkwSVGContainer, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGPoint, TkwSVGEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGCircle, TkwSVGPoint, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGEllipse, TkwSVGCircle, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGLine, TkwSVGPoint, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGRect, TkwSVGPoint, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGImageEnt, TkwSVGRect, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGPoly, TkwSVGEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwSVGPath, TkwSVGEntity, {})

namespace {

TF2DPoint ItemPoint2D(const TkwExtData& item) {
    const TFPoint p = SvgItemPoint(item);
    return {p.X, p.Y};
}

// A flag or command code: anything out of a byte's range (a NaN too) is 0.
int32_t ItemCode(const TkwExtData& item) {
    // The range is tested before the conversion because converting a double that does not fit an
    // integer is undefined. A fraction is cut off: 7.9 gives 7, while 300 gives 0.
    const double v = SvgItemNumber(item);
    return v >= 0 && v <= 255 ? int32_t(v) : 0;
}

// The bulge belongs to the segment that starts at this vertex: 0 is a straight line, otherwise it
// is the tangent of a quarter of the arc's angle.
struct PolyVertex {
    TF2DPoint Point;
    double Bulge = 0;
};

// The polyline takes ownership of its vertices. When closed, it joins the last vertex to the
// first, so the first point is not repeated in the list.
TkwOwned<TkwDXFLWPolyline> MakePolyline(const std::vector<PolyVertex>& vertices, bool closed) {
    auto polyline = MakeEntity<TkwDXFLWPolyline>();
    polyline->SetClosed(closed);
    for (const PolyVertex& v : vertices) {
        auto vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetPoint({v.Point.X, v.Point.Y, 0});
        vertex->SetBulge(v.Bulge);
        AddOwnedEntity(polyline.get(), std::move(vertex));
    }
    return polyline;
}

}  // namespace

// Empties the block and marks it as not loaded, so that it can be filled afresh. An element
// without a block has nothing to clear.
void TkwSVGEntity::ClearGeneratedEntities() {
    if (TkwDXFBlock* block = OwnBlock()) {
        block->Clear(true);
        block->SetIsLoaded(false);
    }
}

// ---------------------------------------------------------------------------------------------

void TkwSVGPoint::BuildEntities() {
    auto point = MakeEntity<TkwDXFPoint>();
    point->SetPoint(Point1());
    AddStrokeEntity(std::move(point));
}

// The base copies its part first and then the class adds its own fields, if the source has them. A
// source of another shape class thus still gives what the two have in common; the other shapes
// follow the same pattern.
void TkwSVGPoint::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGEntity::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGPoint*>(source)) FPoint1 = s->FPoint1;
}

void TkwSVGPoint::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    if (code == 16) FPoint1 = ItemPoint2D(item);
}

void TkwSVGCircle::BuildEntities() {
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint(Point1());
    circle->SetRadius(Radius());
    AddStrokeEntity(std::move(circle));
}

void TkwSVGCircle::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGPoint::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGCircle*>(source)) FRadius = s->FRadius;
}

void TkwSVGCircle::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    if (code == 130)
        FRadius = SvgItemNumber(item);
    else
        TkwSVGPoint::SetSVGExtDataItem(code, item);
}

// Passes the centre and the ends of the two half axes. Centre (50, 40) with radii 30 and 20 gives
// the points (80, 40) and (50, 60).
void TkwSVGEllipse::BuildEntities() {
    const TFPoint c = Point1();
    TkwOwned<TkwDXFEllipse> ellipse =
        CreateEllipseFromPoints(c, {c.X + RX(), c.Y, 0}, {c.X, c.Y + RY(), 0}, nullptr, nullptr);
    // The routine can return nothing, and then nothing is drawn.
    if (ellipse) AddStrokeEntity(std::move(ellipse));
}

// The horizontal radius is stored in FRadius, so the circle's method has copied it already.
void TkwSVGEllipse::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGCircle::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGEllipse*>(source)) FRY = s->FRY;
}

// Code 130 goes on to the circle, whose FRadius serves as the horizontal radius here.
void TkwSVGEllipse::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    if (code == 131)
        FRY = SvgItemNumber(item);
    else
        TkwSVGCircle::SetSVGExtDataItem(code, item);
}

void TkwSVGLine::BuildEntities() {
    TkwOwned<TkwDXFLWPolyline> line = MakePolyline({{FPoint1}, {FPoint2}}, false);
    // The pen comes first, so that the colour and weight of the fill can replace its values below.
    ApplyPen(*line);
    if (StrokeColor() == clSvgNone) {
        const TkwFillColor fill = FillColor();
        // With neither a stroke nor a plain fill colour the line is dropped: it is still owned
        // here and goes away on return.
        if (fill.IsStyle || fill.Color == clSvgNone) return;
        line->SetColorCAD(svgConvertARGBToColorCAD(fill.Color));
        line->SetLineWeight(1.0);
    }
    Converter()->Loads(line.get());
    PlaceInBlock(std::move(line), -1);
}

void TkwSVGLine::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGPoint::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGLine*>(source)) FPoint2 = s->FPoint2;
}

void TkwSVGLine::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    if (code == 17)
        FPoint2 = ItemPoint2D(item);
    else
        TkwSVGPoint::SetSVGExtDataItem(code, item);
}

void TkwSVGRect::SetRX(double value) {
    SetOptionalDouble(FRX, value);
}

void TkwSVGRect::SetRY(double value) {
    SetOptionalDouble(FRY, value);
}

void TkwSVGRect::BuildEntities() {
    const double x = FPoint1.X, y = FPoint1.Y, w = FSize.X, h = FSize.Y;
    const double x2 = x + w, y2 = y + h;
    std::vector<PolyVertex> v;
    // With no radius given, four corners are enough and the bulges stay 0.
    if (!FRX && !FRY) {
        v = {{{x, y}}, {{x, y2}}, {{x2, y2}}, {{x2, y}}};
    } else {
        double rx = std::fabs(RX()), ry = std::fabs(RY());
        // A radius given alone serves for both directions.
        if (rx == 0) rx = ry;
        if (ry == 0) ry = rx;
        // Corners larger than half a side would cross each other.
        rx = std::min(rx, std::fabs(w) / 2);
        ry = std::min(ry, std::fabs(h) / 2);
        // Two vertices a corner, in order around the outline. A rectangle at (0, 0) of 100 by 60
        // with radius 10 starts with (10, 0), (90, 0), (100, 10), (100, 50).
        v = {{{x + rx, y}},   {{x2 - rx, y}}, {{x2, y + ry}}, {{x2, y2 - ry}},
             {{x2 - rx, y2}}, {{x + rx, y2}}, {{x, y2 - ry}}, {{x, y + ry}}};
        // The segments from odd vertices are the corners, such as (90, 0) to (100, 10); those from
        // even ones are the straight sides. The remainder takes the last corner from vertex 7 back
        // to vertex 0.
        for (size_t i = 1; i < v.size(); i += 2) {
            const TF2DPoint a = v[i].Point, b = v[(i + 1) % v.size()].Point;
            v[i].Bulge = ArcBulgeByRadius({a.X, a.Y, 0}, {b.X, b.Y, 0}, rx);
        }
    }
    AddStrokeEntity(MakePolyline(v, true));
}

void TkwSVGRect::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGPoint::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGRect*>(source)) {
        FSize = s->FSize;
        FRX = s->FRX;
        FRY = s->FRY;
    }
}

void TkwSVGRect::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    switch (code) {
        // The size comes as a point item under code 17, which a line uses for its second end.
        case 17:
            FSize = ItemPoint2D(item);
            break;
        case 130:
            // Goes through the setter, so a stored 0 means no radius and does not select the
            // rounded form.
            SetRX(SvgItemNumber(item));
            break;
        case 131:
            SetRY(SvgItemNumber(item));
            break;
        default:
            TkwSVGPoint::SetSVGExtDataItem(code, item);
    }
}

TkwSVGImageEnt::TkwSVGImageEnt() {
    Properties().SetStrokeColor(0);
}

// Defined here because the header only declares TkwModelPicture, and deleting the picture needs
// its full type.
TkwSVGImageEnt::~TkwSVGImageEnt() = default;

// The caller keeps its own picture. The copy is made before the old picture is released, so
// passing the element's own picture works too.
void TkwSVGImageEnt::SetImage(const TkwModelPicture* picture) {
    FPicture = picture ? picture->Clone() : nullptr;
}

void TkwSVGImageEnt::SetImage(std::unique_ptr<TkwModelPicture> picture) {
    FPicture = std::move(picture);
}

void TkwSVGImageEnt::ConvertToBitmap() {
    if (FPicture) FPicture = FPicture->AsBitmap();
}

void TkwSVGImageEnt::BuildEntities() {
    if (!FPicture) return TkwSVGRect::BuildEntities();
    auto image = MakeEntity<TkwDXFImageEnt>();
    image->SetImage(*FPicture);
    // The picture starts at the corner with the larger Y and its V vector runs back, since Y grows
    // downwards in SVG. At (10, 20) with size 100 by 50 the point is (10, 70), U is (100, 0) and V
    // is (0, -50).
    image->SetPoint({FPoint1.X, FPoint1.Y + Height(), 0});
    // The size is 1 by 1 because the U and V vectors already carry the full width and height.
    image->SetSize({1, 1, 1});
    image->SetUVector({Width(), 0, 0});
    image->SetVVector({0, -Height(), 0});
    ApplyPen(*image);
    Converter()->Loads(image.get());
    PlaceInBlock(std::move(image), -1);
}

void TkwSVGImageEnt::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGRect::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGImageEnt*>(source)) SetImage(s->Img());
}

void TkwSVGPoly::BuildEntities() {
    std::vector<PolyVertex> v;
    v.reserve(FPoints.size());
    for (const TF2DPoint& p : FPoints) v.push_back({p});
    AddStrokeEntity(MakePolyline(v, Closed()));
}

void TkwSVGPoly::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGEntity::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwSVGPoly*>(source)) {
        FPoints = s->FPoints;
        FSVGFlags = s->FSVGFlags;
    }
}

// Points are appended as their items arrive, so the order in the record is the order of the
// vertices. Code 73 sets the flags, whose lowest bit means closed.
void TkwSVGPoly::SetSVGExtDataItem(int16_t code, const TkwExtData& item) {
    switch (code) {
        case 73:
            FSVGFlags = uint8_t(ItemCode(item));
            break;
        // The reserve stops at 65536 points, but a longer list is still read in full, as the
        // vector grows by itself.
        case 444:
            // A count a record states is only a hint: a damaged one must not reserve memory.
            if (item.EType == edtInt && item.Int > 0)
                FPoints.reserve(std::min<size_t>(size_t(item.Int), 1 << 16));
            break;
        case 16:
            FPoints.push_back(ItemPoint2D(item));
            break;
        default:
            break;
    }
}

void TkwSVGPath::BuildEntities() {
    TkwPathLoader loader;
    std::vector<TkwOwned<TkwDXFLWPolyline>> polylines;
    // Data that gives no polylines draws nothing.
    if (!loader.LoadEntities(Converter(), &FData, polylines) || polylines.empty()) return;
    std::vector<TkwOwned<>> entities;
    // The polylines are handed over together, not one by one, because they share one fill.
    for (auto& p : polylines) entities.push_back(std::move(p));
    AddStrokeEntities(std::move(entities));
}

void TkwSVGPath::AssignEntity(const TkwDXFEntity* source) {
    TkwSVGEntity::AssignEntity(source);
    // Assigning a path to itself must be skipped: clearing FData would empty the source before it
    // is copied.
    if (const auto* s = dynamic_cast<const TkwSVGPath*>(source); s && s != this) {
        FData.Clear();
        FData.Append(s->FData);
    }
}

// Reads the record as a whole, because a command is spread over several items and is complete only
// when the next one starts or the record ends.
void TkwSVGPath::SetExtData(const TkwCADExtendedData& data) {
    int32_t code = 0;
    float numbers[8] = {};
    size_t count = 0;
    // Stores the pending command and resets the buffer, so numbers a command leaves out are 0 and
    // not left over from the one before. Code 0 means no command has started or its code was out
    // of range; its numbers are dropped.
    auto add = [&] {
        if (code != 0) FData.AddCommand(code, numbers);
        std::fill(std::begin(numbers), std::end(numbers), 0.0f);
        count = 0;
    };
    // Numbers past the eighth are ignored. The clamp keeps large values within the range of a
    // float, as converting one beyond it is undefined.
    auto push = [&](double value) {
        if (count < std::size(numbers))
            numbers[count++] = float(std::clamp(value, -3.4e38, 3.4e38));
    };
    for (const TkwExtData& item : SvgRecordItems(data)) {
        switch (item.ECode) {
            case 73:
                add();
                code = ItemCode(item);
                break;
            case 74:
            case 130:
                push(SvgItemNumber(item));
                break;
            // A point adds two numbers, so a command with items 16, 17 and 18 fills the first six
            // places as x, y, x, y, x, y.
            case 16:
            case 17:
            case 18: {
                const TF2DPoint p = ItemPoint2D(item);
                push(p.X);
                push(p.Y);
                break;
            }
            default:
                break;
        }
    }
    // No further code 73 follows the last command, so it is stored here.
    add();
    TkwSVGEntity::SetExtData(data);
}

void RegisterSvgEntityClasses() {
    struct Entry {
        TsvgEntity Kind;
        TkwEntityFactory Factory;
    };
    // The kind must be the one the class returns from GetSVGType. A polygon has no entry, being a
    // polyline element with its closed flag set.
    static constexpr Entry kEntries[] = {
        {svgContainer, [] { return TkwOwned<>(MakeEntity<TkwSVGContainer>()); }},
        {svgEntity, [] { return TkwOwned<>(MakeEntity<TkwSVGEntity>()); }},
        {svgPoint, [] { return TkwOwned<>(MakeEntity<TkwSVGPoint>()); }},
        {svgCircle, [] { return TkwOwned<>(MakeEntity<TkwSVGCircle>()); }},
        {svgEllipse, [] { return TkwOwned<>(MakeEntity<TkwSVGEllipse>()); }},
        {svgLine, [] { return TkwOwned<>(MakeEntity<TkwSVGLine>()); }},
        {svgRect, [] { return TkwOwned<>(MakeEntity<TkwSVGRect>()); }},
        {svgImage, [] { return TkwOwned<>(MakeEntity<TkwSVGImageEnt>()); }},
        {svgPolyline, [] { return TkwOwned<>(MakeEntity<TkwSVGPoly>()); }},
        {svgPath, [] { return TkwOwned<>(MakeEntity<TkwSVGPath>()); }},
        {svgText, [] { return TkwOwned<>(MakeEntity<TkwSVGText>()); }},
        {svgTextPath, [] { return TkwOwned<>(MakeEntity<TkwSVGTextPath>()); }},
    };
    for (const Entry& e : kEntries) RegisterEntityClass(kSvgClassGroup, e.Kind, e.Factory);
    // The table serves lookup by kind and these calls serve lookup by class name, so a new shape
    // class needs an entry in both.
    RegisterModelClass<TkwSVGContainer>();
    RegisterModelClass<TkwSVGEntity>();
    RegisterModelClass<TkwSVGPoint>();
    RegisterModelClass<TkwSVGCircle>();
    RegisterModelClass<TkwSVGEllipse>();
    RegisterModelClass<TkwSVGLine>();
    RegisterModelClass<TkwSVGRect>();
    RegisterModelClass<TkwSVGImageEnt>();
    RegisterModelClass<TkwSVGPoly>();
    RegisterModelClass<TkwSVGPath>();
    RegisterModelClass<TkwSVGText>();
    RegisterModelClass<TkwSVGTextPath>();
    RegisterSvgGroupClasses();
}

}  // namespace ravlin
