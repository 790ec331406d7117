/*
 * Turns hatch and fill boundaries into closed polylines with a bounding box, and holds the
 * gradient and plane settings that go with them. AfterLoad in the base class drives the work: it
 * calls UpdateMatrix, BuildBoundaries and IsBoxDegenerate, which derived classes here override,
 * before it generates the pattern. Polylines and FBox stay in the entity's own plane; the curve
 * class applies its matrix only while iterating or when the box is asked for.
 */
#include "CAD/model/PolyPolygons.h"

#include <algorithm>
#include <cctype>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADPolyPolygon, TkwDXFObjectEntityLineType, {})
KW_DEFINE_OBJECT_CLASS(TkwCADGradientPolygon, TkwCADPolyPolygon, {})
KW_DEFINE_OBJECT_CLASS(TkwCADCurvePolygon, TkwCADGradientPolygon, {})

namespace {

TkwColorCAD RGBColor(uint32_t rgb) {
    TkwColorCAD c;
    MakeColorCAD(acRGBColor, rgb, c);
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TkwCADPolyPolygon

std::array<TkwXmlField, 2> TkwCADPolyPolygon::XmlFields() {
    return {{{kIdHatchName,
              XmlProperty<&TkwCADPolyPolygon::HatchName, &TkwCADPolyPolygon::SetHatchName>(this)},
             {kIdSolidFill,
              XmlProperty<&TkwCADPolyPolygon::SolidFill, &TkwCADPolyPolygon::SetSolidFill>(this)}}};
}

int32_t TkwCADPolyPolygon::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFObjectEntityLineType::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADPolyPolygon::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                            IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFObjectEntityLineType::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

TFRect TkwCADPolyPolygon::Box() const {
    // CopyBox is the hook by which a derived class moves the stored box out of the entity's plane;
    // FBox itself stays unchanged.
    return CopyBox(Converter(), FBox);
}

TFRect TkwCADPolyPolygon::CopyBox(TkwDXFConverter*, const TFRect& source) const {
    return source;
}

void TkwCADPolyPolygon::BeforeFree() {
    TkwDXFObjectEntityLineType::BeforeFree();
    FBoundaryPolylines.clear();
    FBoundaryPolylines.shrink_to_fit();
}

void TkwCADPolyPolygon::CloseBoundaries() {
    // Three distinct corners become four points, the last repeating the first. A single point
    // equals itself and is left alone, and an already closed list gets no duplicate.
    for (const auto& list : FBoundaryPolylines)
        if (list && list->Count() > 0 && !IsEqualF2DPoints(list->First(), list->Last()))
            list->Add(list->First());
}

void TkwCADPolyPolygon::AfterLoad(TkwDXFConverter* converter) {
    // The order of steps matters: boundaries are built before they are closed, the box is taken
    // from the finished points, and the gradient's degenerate test reads that box.
    UpdateMatrix();
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
    TkwDXFObjectEntityLineType::AfterLoad(converter);
    BuildBoundaries(converter);
    CloseBoundaries();
    FBox = EmptyFRect();
    for (const auto& list : FBoundaryPolylines)
        if (list)
            for (const TF2DPoint& p : *list) ExpandFRect(FBox, {p.X, p.Y, 0});
    // Bottom still at its empty value means no point was added, so there is nothing to fill.
    if (FBox.Bottom == EmptyFRect().Bottom) return;
    if (IsBoxDegenerate(converter))
        FBox = EmptyFRect();
    else
        GeneratePattern();
}

void TkwCADPolyPolygon::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFObjectEntityLineType::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADPolyPolygon*>(source);
    if (!s || s == this) return;
    // Each list is duplicated so that the two entities do not share points. Null and empty lists
    // are dropped, so indexes can differ from the source. FBox is not copied here; AfterLoad
    // computes it.
    FBoundaryPolylines.clear();
    FBoundaryPolylines.reserve(s->FBoundaryPolylines.size());
    for (const auto& list : s->FBoundaryPolylines)
        if (list && list->Count() > 0)
            FBoundaryPolylines.push_back(std::make_unique<TF2DPointList>(*list));
}

bool TkwCADPolyPolygon::GetBoxPoints(const TFPointProc& proc, bool full) const {
    const TFRect box = Box();
    if (IsBadFRect(box) || !proc) return false;
    EmitBoxCorners(box, proc, full);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TkwCADGradientPolygon

bool IsGradientFill(const TkwDXFEntity* entity) {
    const auto* gradient = dynamic_cast<const TkwCADGradientPolygon*>(entity);
    return gradient && gradient->GradientType() != gtNone;
}

TkwCADGradientPolygon::TkwCADGradientPolygon()
    : FGradientColor{RGBColor(0xFF0000), RGBColor(0xFFFFFF)} {}

void TkwCADGradientPolygon::AssignEntity(const TkwDXFEntity* source) {
    TkwCADPolyPolygon::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADGradientPolygon*>(source);
    if (!s || s == this) return;
    FGradientColor = s->FGradientColor;
    FType = s->FType;
    FGradientAngle = s->FGradientAngle;
    FGradientUseCenter = s->FGradientUseCenter;
}

std::string TkwCADGradientPolygon::HatchName() const {
    return FType != gtNone ? "GRADIENT" : TkwCADPolyPolygon::HatchName();
}

bool TkwCADGradientPolygon::IsBoxDegenerate(TkwDXFConverter* converter) const {
    // A gradient adds a test on the box's diagonal to the base one. A true answer makes AfterLoad
    // empty FBox and skip the pattern.
    return TkwCADPolyPolygon::IsBoxDegenerate(converter) ||
           GetSegmentAxesKind({FBox.TopLeft(), FBox.BottomRight()}, kDefaultEps) < 4;
}

TkwColorCAD TkwCADGradientPolygon::GetGradientColorCAD(uint8_t index) const {
    // An index past the stored colours answers colour index 7 instead of failing; the setter
    // ignores such an index.
    if (index < FGradientColor.size()) return FGradientColor[index];
    TkwColorCAD c;
    MakeColorCAD(acIndexColor, 7, c);
    return c;
}

uint32_t TkwCADGradientPolygon::GetGradientColor(uint8_t index) const {
    return ColorCADToRGB(GetGradientColorCAD(index));
}

void TkwCADGradientPolygon::SetGradientColorCAD(uint8_t index, const TkwColorCAD& value) {
    if (index < FGradientColor.size()) FGradientColor[index] = value;
}

void TkwCADGradientPolygon::SetGradientAngle(double value) {
    // An angle that ReduceAngle turns down leaves the old one in place.
    if (ReduceAngle(value, false)) FGradientAngle = value;
}

std::string TkwCADGradientPolygon::GradientName() const {
    if (FType == gtNone) return {};
    if (FType == gtOther) return "UNKNOWN";
    // The table starts at the type with value 1, hence the minus one; SetGradientName adds it
    // back, so table and enum must keep the same order.
    return std::string(GradientTypeNames[size_t(FType) - 1]);
}

// Trailing zero characters are cut and case is ignored for the lookup. An empty name turns the
// gradient off. An unlisted one becomes gtOther and its text is not kept, so GradientName then
// answers UNKNOWN.
void TkwCADGradientPolygon::SetGradientName(std::string_view value) {
    while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
    if (value.empty()) {
        FType = gtNone;
        return;
    }
    std::string upper(value);
    // toupper needs a value in unsigned char range; passing a negative char would be undefined
    // behaviour.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto it = std::find(GradientTypeNames.begin(), GradientTypeNames.end(), upper);
    FType = it == GradientTypeNames.end() ? gtOther
                                          : TkwGradientType(it - GradientTypeNames.begin() + 1);
}

// ---------------------------------------------------------------------------------------------
// TkwCADCurvePolygon

std::array<TkwXmlField, 4> TkwCADCurvePolygon::XmlFields() {
    using P = TkwCADCurvePolygon;
    return {{{kIdElevation, XmlProperty<&P::FElevation, &P::SetElevation>(this)},
             {kIdExtrusion, XmlProperty<&P::FExtrusion, &P::SetExtrusion>(this)},
             {kIdOffset, XmlProperty<&P::Offset, &P::SetOffset>(this)},
             {kIdBoundaries, XmlPartChild<&P::FBoundaryData, &P::ClearBoundaryData>(this)}}};
}

int32_t TkwCADCurvePolygon::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwCADGradientPolygon::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADCurvePolygon::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                             IkwResultNode* result, bool isChild) {
    const int32_t r = TkwCADGradientPolygon::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

bool TkwCADCurvePolygon::HasElevationOrExtrusion() const {
    return IsNonDefaultExtrusion(FExtrusion) || FElevation.X != 0 || FElevation.Y != 0 ||
           FElevation.Z != 0;
}

void TkwCADCurvePolygon::UpdateMatrix() {
    // A unit scale with FElevation as its offset is a plain shift, combined here with the
    // extrusion's rotation. An entity with neither gets the identity, and CopyBox and
    // IterateFiltered then skip the matrix altogether.
    FMatrix = HasElevationOrExtrusion() ? FMatMul(MakeScaleMatrix({1, 1, 1}, FElevation),
                                                  GetExtrusionRotationMatrix(FExtrusion, 0))
                                        : IdentityMatrix();
}

TFRect TkwCADCurvePolygon::CopyBox(TkwDXFConverter* converter, const TFRect& source) const {
    TFRect box = source;
    // In imImport mode the box is answered in the entity's own plane, as it is without a
    // converter.
    if (converter && converter->ImportMode() != imImport && HasElevationOrExtrusion() &&
        !IsBadFRect(box))
        TransformFRectBox(box, FMatrix);
    return box;
}

void TkwCADCurvePolygon::BuildBoundaries(TkwDXFConverter*) {
    FBoundaryData.BuildBoundaryPolylines(FBoundaryPolylines, SolidFill());
}

int32_t TkwCADCurvePolygon::IterateFiltered(TkwDXFConverter* converter,
                                            const TkwCADEntityProc& proc,
                                            const TkwCADEntityProc& finishProc) {
    TkwCADIterate* params = converter ? converter->Params() : nullptr;
    if (!params || !HasElevationOrExtrusion())
        return TkwCADGradientPolygon::IterateFiltered(converter, proc, finishProc);
    // params belongs to the converter and outlives this call, so a copy is taken before the
    // changes and put back by the destructor on every way out, exceptions included. Without it,
    // later users of params would inherit this entity's matrix.
    struct Restore {
        TkwCADIterate* params;
        TkwCADIterate saved;
        ~Restore() { *params = saved; }
    } restore{params, *params};
    params->Matrix = FMatMul(FMatrix, params->Matrix);
    // The scale and angle drawing takes from the matrix are found again.
    params->XScale = 0;
    params->YScale = 0;
    return TkwCADGradientPolygon::IterateFiltered(converter, proc, finishProc);
}

bool TkwCADCurvePolygon::IsInIterateBox(TkwDXFConverter* converter) const {
    TFRect cut;
    TFMatrix unused;
    // Without a viewport cut everything counts as inside; with one, an entity that has no valid
    // box is left out.
    if (!converter || !converter->GetViewportCut(cut, unused)) return true;
    const TkwCADIterate* params = converter->Params();
    const TFMatrix m = params ? params->Matrix : IdentityMatrix();
    if (IsBadFRect(FBox) || IsBadFRect(cut)) return false;
    // FBox is mapped rather than Box, whose CopyBox may have applied FMatrix already;
    // IterateFiltered puts FMatrix into the iteration matrix, so it could count twice.
    TFRect mapped = EmptyFRect();
    ExpandFRect(mapped, TransformFPoint(FBox.TopLeft(), m));
    ExpandFRect(mapped, TransformFPoint(FBox.BottomRight(), m));
    return GetFRectsRelation(mapped, cut) != -1;
}

void TkwCADCurvePolygon::BeforeFree() {
    TkwCADGradientPolygon::BeforeFree();
    ClearBoundaryData();
}

void TkwCADCurvePolygon::AssignEntity(const TkwDXFEntity* source) {
    TkwCADGradientPolygon::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADCurvePolygon*>(source);
    if (!s || s == this) return;
    FBoundaryData.AssignBoundaryData(s->FBoundaryData);
    FElevation = s->FElevation;
    FExtrusion = s->FExtrusion;
    // Copied along with the elevation and extrusion it is derived from, so the three agree even
    // before the copy's own UpdateMatrix runs.
    FMatrix = s->FMatrix;
}

}  // namespace ravlin
