/*
 * Fills polygons with hatch patterns: line-family records are kept, turned, scaled, copied and
 * stored as XML, and line segments are made from them on demand. GeneratePattern only marks the
 * lines due; the first call that goes through EnsurePattern runs MakePattern, which fills
 * FParsedLines from the records and the boundary polylines. The setters here call EnsurePattern
 * before they change records or styles, so that due lines still come from the old state. The
 * polygon class at the end adds an offset and a fill colour.
 */
#include "CAD/model/Hatches.h"

#include <cmath>

#include "CAD/base/Constants.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADHatch, TkwCADCurvePolygon, {})
KW_DEFINE_OBJECT_CLASS(TkwCADMPolygon, TkwCADHatch, {})

namespace {

struct PresetFamily {
    int32_t Sign;
    double Angle;
};

// Only the first Count entries of Families are meant; a second one left zeroed must not be added
// as a family.
struct Preset {
    TkwFillStyle Style;
    int32_t Count;
    PresetFamily Families[2];
};

// The families of the simple fill styles; the solid and clear styles have none.
constexpr Preset kPresets[] = {
    {fsHorizontal, 1, {{1, 0}}},     {fsVertical, 1, {{1, 90}}},
    {fsFDiagonal, 1, {{1, -45}}},    {fsBDiagonal, 1, {{-1, 45}}},
    {fsCross, 2, {{1, 0}, {1, 90}}}, {fsDiagCross, 2, {{-1, 45}, {1, -45}}},
};

}  // namespace

std::array<TkwXmlField, 3> TkwCADHatch::XmlFields() {
    using H = TkwCADHatch;
    // Every record, whatever the caller asked for.
    return {{{kIdPatternAngle, XmlProperty<&H::PatternAngle, &H::SetPatternAngle>(this)},
             {kIdPatternScale, XmlProperty<&H::PatternScale, &H::SetPatternScale>(this)},
             {kIdPattrens,
              XmlPartChild<&H::FHatchPatternData, &H::ClearHatchPatternData, true>(this)}}};
}

int32_t TkwCADHatch::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwCADCurvePolygon::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADHatch::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwCADCurvePolygon::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwCADHatch::BeforeFree() {
    TkwCADCurvePolygon::BeforeFree();
    // Cleared directly, since ClearHatchPatternData would first make any due lines for an object
    // that is being freed.
    FHatchPatternData.ClearPatterns(true);
    FParsedLines.Clear();
    FPatternDue = false;
}

void TkwCADHatch::AssignEntity(const TkwDXFEntity* source) {
    TkwCADCurvePolygon::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADHatch*>(source);
    // Self-assignment has to stop here, or the clearing below would empty the records about to be
    // copied.
    if (!s || s == this) return;
    ClearHatchPatternData();
    FParsedLines.Clear();
    FPatternDue = false;
    CopyHatchPatternData(*s);
}

void TkwCADHatch::CopyHatchPatternData(const TkwCADHatch& source) {
    EnsurePattern();
    // MakePattern may store a new hatch style, so the source's due lines are made before its
    // styles are copied.
    source.EnsurePattern();
    FHatchPatternData.CopyPatterns(source.FHatchPatternData);
    FHatchStyles = source.FHatchStyles;
}

bool TkwCADHatch::RotatePattern(double delta) {
    if (std::fabs(delta) <= 1e-6) return false;
    EnsurePattern();
    FHatchPatternData.RotatePatterns(delta);
    return true;
}

bool TkwCADHatch::ScalePattern(double factor) {
    if (std::fabs(factor - 1) <= 1e-6) return false;
    EnsurePattern();
    FHatchPatternData.ScalePatterns(factor);
    return true;
}

std::string TkwCADHatch::HatchName() const {
    const std::string& name = FHatchPatternData.Name();
    return name.empty() ? TkwCADCurvePolygon::HatchName() : name;
}

void TkwCADHatch::SetFillStyle(TkwFillStyle value) {
    if (value == FillStyle()) return;
    EnsurePattern();
    // The low byte keeps the hatch style, and the mask cuts the fill style to the seven bits
    // FillStyle() reads. ApplyPreset reads it back, so it is stored first.
    FHatchStyles = (FHatchStyles & 0xFF) | ((int32_t(value) << 8) & 0x7FFF);
    ApplyPreset({0, 0, 0});
}

void TkwCADHatch::ApplyPreset(const TFPoint& basePoint) {
    const TkwFillStyle style = FillStyle();
    if (style == fsCAD) return;
    // For example, fsCross drops the old records and adds two families, at 0 and 90; a style
    // absent from kPresets ends with none.
    ClearHatchPatternData();
    for (const Preset& preset : kPresets)
        if (preset.Style == style)
            for (int32_t i = 0; i < preset.Count; ++i)
                AddPatternData(basePoint, preset.Families[i].Angle, preset.Families[i].Sign);
}

void TkwCADHatch::SetPatternAngle(double value) {
    EnsurePattern();
    FHatchPatternData.DoAngle(value);
    SetFillStyle(fsCAD);
}

void TkwCADHatch::SetPatternScale(double value) {
    // The negated comparison makes NaN ignored as well.
    if (!(value >= 1e-6)) return;
    EnsurePattern();
    SetFillStyle(fsCAD);
    FHatchPatternData.DoScale(value);
}

void TkwCADHatch::GeneratePattern() {
    FParsedLines.Clear();
    FPatternDue = true;
}

void TkwCADHatch::MakePattern() {
    // Reset first, because HatchStyle and SetHatchStyle call EnsurePattern, which would otherwise
    // come back here without end.
    FPatternDue = false;
    FParsedLines.Clear();
    if (FillStyle() != fsCAD) return;
    try {
        SetHatchStyle(FHatchPatternData.GenerateHatchLines(FParsedLines, FBoundaryPolylines,
                                                           HatchStyle(), FBox));
    } catch (const EkwLimitMemoryUsesException&) {
        // The hatch style stays unchanged, and there is no new attempt until GeneratePattern marks
        // the lines due again.
        FParsedLines.Clear(true);
    } catch (const EkwLimitTimeUsesException&) {
        FParsedLines.Clear(true);
    }
}

// ---------------------------------------------------------------------------------------------

TkwCADMPolygon::TkwCADMPolygon() : FFillColor(ColorCAD()) {
    FFlag |= FlagSolidFill;
}

void TkwCADMPolygon::AssignEntity(const TkwDXFEntity* source) {
    TkwCADHatch::AssignEntity(source);
    auto* s = dynamic_cast<const TkwCADMPolygon*>(source);
    if (!s || s == this) return;
    FOffset = s->FOffset;
    FFillColor = s->FFillColor;
}

void TkwCADMPolygon::UpdateMatrix() {
    TkwCADHatch::UpdateMatrix();
    // The base call comes first because the offset is multiplied onto the matrix it leaves.
    FMatrix = FMatMul(MakeTranslationMatrixXYZ(FOffset.X, FOffset.Y, 0), FMatrix);
}

void TkwCADMPolygon::SetSolidFill(bool value) {
    FFlag = value ? (FFlag | FlagSolidFill) : (FFlag & ~FlagSolidFill);
}

}  // namespace ravlin
