#pragma once
// The LINE and POINT entities. A point may carry a small figure of strokes built after loading
// from the drawing's point display mode and size.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CAD/base/InlineVector.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFLine : public TkwDXFPenLine {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFLine() = default;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 3> XmlFields();
    TFRect Box() const override;
    TkwCADEntities EntType() const override { return ceLine; }
    // Gives the line the layer "0" when it has none; a line takes no default line type.
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    bool GetBoxPoints(const TFPointProc& proc, bool full) const override;
    // A line's points are world coordinates already.
    void ExtrudePoint() override {}

    TFPoint Point1() const { return FPoint1; }
    void SetPoint1(const TFPoint& value) { FPoint1 = value; }
    TkwLine Line() const { return {Point(), FPoint1}; }
    void SetLine(const TkwLine& value);
    double Length() const;
    // Keeps the direction; a zero length or a line too short to have one collapses the end.
    void SetLength(double value);
    // Degrees in [0, 360) of the direction in the XY plane.
    double Angle() const;
    // Turns the end around the start in the XY plane; Z stays.
    void SetAngle(double value);

protected:
    TFPoint FPoint1{};
};

// The strokes of a point's display figure in world coordinates, each joined in order: their
// points one stroke after the other in one list, and where each stroke ends in it.
struct TkwPointFigure {
    TFRect Box;
    std::vector<TFPoint> Points;
    // At most eight: a cross, a circle and a square, each raised again by a thickness.
    TkwInlineVector<uint32_t, 8> Ends;

    size_t StrokeCount() const { return Ends.size(); }
    std::span<const TFPoint> Stroke(size_t index) const {
        const size_t start = index == 0 ? 0 : Ends[index - 1];
        return {Points.data() + start, Ends[index] - start};
    }
};

class TkwDXFPoint : public TkwDXFPenLine {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFPoint() = default;

    TFRect Box() const override;
    TkwCADEntities EntType() const override { return cePoint; }
    void BeforeFree() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    bool GetBoxPoints(const TFPointProc& proc, bool full) const override;
    void ExtrudePoint() override {}
    // Inside a dimension a point is always plain: its figure is dropped first.
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;

    // Null for a plain point.
    const TkwPointFigure* Figure() const { return FFigure.get(); }
    // Builds the figure of a display mode and size (mode 0 or 1 leaves the point plain).
    void BuildFigure(int32_t mode, double size, int32_t circleParts);

private:
    TFPoint Thickness() const;

    std::unique_ptr<TkwPointFigure> FFigure;
};

}  // namespace ravlin
