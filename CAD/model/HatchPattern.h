#pragma once
// The pattern of a hatch: its name, angle and scale and its families of lines, turned and
// scaled as the hatch's pattern angle and scale change, and the segments they give inside the
// hatch's boundary polylines.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/base/ObjectRoot.h"
#include "CAD/model/HatchLines.h"

namespace ravlin {

struct TkwXmlField;

class TkwCADHatchPatternData : public TkwListObject {
    KW_DECLARE_OBJECT_CLASS()
public:
    std::string GetNodeName() const override { return "Pattrens"; }
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();

    // The angle and scale last applied by DoAngle and DoScale.
    double Angle() const { return FAngle; }
    void SetAngle(double value) { FAngle = value; }
    const std::string& Name() const { return FName; }
    void SetName(std::string_view value) { FName = value; }
    double Scale() const { return FScale; }
    void SetScale(double value) { FScale = value; }
    const std::vector<TkwHatchPatternData>& Patterns() const { return FPatterns; }
    std::vector<TkwHatchPatternData>& Patterns() { return FPatterns; }

    // A continuous family with the offset (1, sign); the reference stays valid until the next
    // record is added.
    TkwHatchPatternData& AddPatternData(const TFPoint& basePoint, double angle, int32_t sign);
    // No records; angle 0, no name, scale 1.
    void ClearPatterns(bool clearCapacity);
    // Name, angle and scale, and copies of the records after those held.
    void CopyPatterns(const TkwCADHatchPatternData& source);
    void AssignPatternData(const TkwCADHatchPatternData& source);
    // Turns the records to the angle from the one last applied.
    void DoAngle(double value);
    // Scales the records to the scale from the one last applied.
    void DoScale(double value);
    // About the origin; Angle stays.
    void RotatePatterns(double delta);
    void ScalePatterns(double factor);

    // Replaces parsedLines by the pattern's segments inside the boundaries, as point pairs with
    // Z 0, and answers the hatch style of the line directions. Raises the limit exceptions;
    // parsedLines then holds what was made so far.
    TkwHatchStyle GenerateHatchLines(TFPointList& parsedLines,
                                     const TkwBoundaryPolylines& boundaries,
                                     TkwHatchStyle hatchStyle, const TFRect& box,
                                     const TkwHatchLimits& limits = HatchLimits()) const;

private:
    void ReadPattern(TkwNodeSample* node);

    double FAngle = 0;
    std::string FName;
    double FScale = 1.0;
    std::vector<TkwHatchPatternData> FPatterns;
};

}  // namespace ravlin
