#pragma once
// HATCH: a curve polygon filled solid, by a simple line style or by a pattern of line families,
// whose pattern becomes line segments inside its boundaries when they are first asked for after
// it loads (a load that draws nothing of it makes none); and MPOLYGON, a hatch with an offset,
// its own fill colour and a solid-fill flag.
#include <array>
#include <cstdint>
#include <string>

#include "CAD/model/HatchPattern.h"
#include "CAD/model/PolyPolygons.h"

namespace ravlin {

struct TkwXmlField;

class TkwCADHatch : public TkwCADCurvePolygon {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwCADHatch() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 3> XmlFields();
    TkwCADEntities EntType() const override { return ceHatch; }
    double LineWeight() const override { return FLineWeight; }
    void SetLineWeight(double value) override { FLineWeight = value; }
    void BeforeFree() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    double GetThickness() const override { return FLineWeight; }
    // False for a turn or factor that changes nothing.
    bool RotatePattern(double delta) override;
    bool ScalePattern(double factor) override;
    // The pattern's name; without one, what the polygon reads.
    std::string HatchName() const override;
    void SetHatchName(std::string_view value) override { FHatchPatternData.SetName(value); }
    bool SolidFill() const override { return false; }
    // Marks the pattern's lines due: they are made on first use, as MakePattern makes them.
    void GeneratePattern() override;

    TkwFillStyle FillStyle() const { return TkwFillStyle((FHatchStyles >> 8) & 0x7F); }
    // A new style replaces the records by its preset; fsCAD keeps them.
    void SetFillStyle(TkwFillStyle value);
    // Making the pattern may change it.
    TkwHatchStyle HatchStyle() const {
        EnsurePattern();
        return TkwHatchStyle(FHatchStyles & 0xFF);
    }
    void SetHatchStyle(TkwHatchStyle value) {
        EnsurePattern();
        FHatchStyles = (FHatchStyles & ~0xFF) | value;
    }
    double PatternAngle() const { return FHatchPatternData.Angle(); }
    // Turns the records and makes the pattern the fill.
    void SetPatternAngle(double value);
    double PatternScale() const { return FHatchPatternData.Scale(); }
    // Scales below 1e-6 are ignored.
    void SetPatternScale(double value);
    // Point pairs, Z 0, in the hatch's own coordinates.
    const TFPointList& ParsedLines() const {
        EnsurePattern();
        return FParsedLines;
    }
    TkwCADHatchPatternData& HatchPatternData() {
        EnsurePattern();
        return FHatchPatternData;
    }
    const TkwCADHatchPatternData& HatchPatternData() const { return FHatchPatternData; }
    TkwHatchPatternData& AddPatternData(const TFPoint& basePoint, double angle, int32_t sign) {
        EnsurePattern();
        return FHatchPatternData.AddPatternData(basePoint, angle, sign);
    }
    void ClearHatchPatternData() {
        EnsurePattern();
        FHatchPatternData.ClearPatterns(true);
    }
    // The records, the fill style and the hatch style.
    void CopyHatchPatternData(const TkwCADHatch& source);

private:
    void ApplyPreset(const TFPoint& basePoint);
    // Makes due lines; what changes the pattern, its styles or the lines makes them first, so
    // that they come out as a load would have made them.
    void EnsurePattern() const {
        if (FPatternDue) const_cast<TkwCADHatch*>(this)->MakePattern();
    }
    // The pattern's lines for fsCAD; over a limit the hatch keeps no lines.
    void MakePattern();

    TkwCADHatchPatternData FHatchPatternData;
    // The hatch style in the low byte, the fill style in bits 8 to 14.
    int32_t FHatchStyles = fsCAD << 8 | hsSolid;
    TFPointList FParsedLines;
    bool FPatternDue = false;
    double FLineWeight = fLineWeightByLayer;
};

class TkwCADMPolygon : public TkwCADHatch {
    KW_DECLARE_OBJECT_CLASS()
public:
    static constexpr int32_t FlagSolidFill = 1;

    TkwCADMPolygon();

    TkwCADEntities EntType() const override { return ceMPolygon; }
    void AssignEntity(const TkwDXFEntity* source) override;
    // The offset moves the whole polygon.
    void UpdateMatrix() override;
    bool SolidFill() const override { return (FFlag & FlagSolidFill) != 0; }
    void SetSolidFill(bool value) override;
    TkwColorCAD FillColor() const override { return FFillColor; }
    void SetFillColor(const TkwColorCAD& value) override { FFillColor = value; }
    TFPoint Offset() const override { return {FOffset.X, FOffset.Y, 0}; }
    void SetOffset(const TFPoint& value) override { FOffset = {value.X, value.Y}; }
    bool HasElevationOrExtrusion() const override { return true; }

private:
    TF2DPoint FOffset;
    TkwColorCAD FFillColor;
};

}  // namespace ravlin
