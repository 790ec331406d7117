#pragma once
// The LEADER entity: a path of vertices, straight or a spline through them as control points,
// from an arrowhead to an annotation. Like a dimension it reads its variables through a style
// and a private override object; it owns one insert that draws its arrowhead, hidden when the
// first segment is shorter than two arrow sizes.
#include <cstdint>
#include <memory>
#include <string_view>

#include "CAD/model/DimStyleOverrides.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/OwnPart.h"
#include "CAD/model/ReferenceHolders.h"
#include "CAD/model/Splines.h"

namespace ravlin {

class TkwDXFLeader : public TkwDXFSpline {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFLeader();
    ~TkwDXFLeader() override;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 6> XmlFields();
    // "ACAD" only: the header of the DSTYLE overrides.
    bool WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) override;
    void WriteExtDataFooter(TkwCADExtendedData& data) override;
    TkwCADEntities EntType() const override { return ceLeader; }
    TkwDXFEntity* GetDimStyle() const override { return DimStyle(); }
    // The path, then the arrowhead's block as if inserted by itself.
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    // Arrow and text points, the knots of a spline path, the path and the arrowhead.
    void AfterLoad(TkwDXFConverter* converter) override;
    // A curved path runs through the vertices, from the arrow to the last.
    void BuildCurve(int32_t parts) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void SetColorCAD(const TkwColorCAD& value) override;
    void AttachConverter(TkwDXFConverter* converter) override;
    void SetVisibility(bool value) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // Always the arrow scale and size, and the arrow block when the arrowhead has one.
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;

    // The override object, made and based on the style on first use.
    TkwDXFDimensionStyle* Properties();
    TkwDXFDimensionStyle* PropertiesStyle() const { return FStyle.Overrides(); }
    TkwDXFDimensionStyle* DimStyle() const;
    // Re-bases the override object: every override is forgotten.
    void SetDimStyle(TkwDXFEntity* value);
    void SetDimStyleLink(std::unique_ptr<TkwLinkObject> link);

    double ArrowSize() { return Properties()->ArrowSize(); }
    // A negative size is ignored; a size sets the scale to 1.
    void SetArrowSize(double value);
    double ArrowScale() { return Properties()->Scale(); }
    void SetArrowScale(double value) { Properties()->SetScale(value); }
    int32_t ArrowType() { return Properties()->ArrowTypeL(); }
    void SetArrowType(uint8_t code);
    TkwDXFBlock* DIMBLK() { return Properties()->DIMBLK(); }
    TkwDXFBlock* DIMBLK1() { return Properties()->DIMBLK1(); }
    TkwDXFBlock* DIMBLK2() { return Properties()->DIMBLK2(); }
    TkwDXFBlock* DIMLDRBLK() { return Properties()->DIMLDRBLK(); }
    void SetDIMBLK(TkwDXFEntity* block) { Properties()->SetDIMBLK(block); }
    void SetDIMBLK1(TkwDXFEntity* block) { Properties()->SetDIMBLK1(block); }
    void SetDIMBLK2(TkwDXFEntity* block) { Properties()->SetDIMBLK2(block); }
    // The arrowhead takes the new block at the next AfterLoad.
    void SetDIMLDRBLK(TkwDXFEntity* block);
    TkwDXFEntity* TextStyle() const;
    void SetTextStyle(TkwDXFEntity* value) { Properties()->SetTextStyle(value); }

    bool Arrowhead() const { return FArrowhead; }
    void SetArrowhead(bool value) { FArrowhead = value; }
    bool IsSpline() const { return FIsSpline; }
    void SetIsSpline(bool value) { FIsSpline = value; }
    const TFPoint& ArrowPoint() const { return FArrowPoint; }
    const TFPoint& TextPoint() const { return FTextPoint; }
    TkwDXFInsert* Insert() const { return FInsert.Get(); }

    // The hook line towards the annotation of a leader that has one. skipHook (the DXF reader)
    // leaves the last segment alone; textPosVert is DIMTAD, below 1 for text centred on the line.
    void AddHookLine(bool skipHook, int32_t direction, double textWidth, double gap,
                     int32_t textPosVert, const TFPoint& hookVector);

private:
    void BuildArrow(TkwDXFConverter* converter, int32_t k, double angle);

    bool FArrowhead = true;
    TFPoint FArrowPoint{};
    // The arrowhead.
    TkwOwnPart<TkwDXFInsert> FInsert;
    bool FIsSpline = false;
    TkwDimStyleOverrides FStyle;
    TFPoint FTextPoint{};
};

void RegisterLeaderClasses();

}  // namespace ravlin
