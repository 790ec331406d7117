#pragma once
// The DIMENSION entity: an insert of an anonymous block holding the dimension's graphics, with
// the definition points, the dimension type, the text override and a dimension style. Every
// dimension variable is read and written through a private override object, so a dimension
// changes single variables without touching its style. A rotated or aligned dimension without
// a block of its own (or with one this library made, "*kwDim" and a number) builds its block.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CAD/model/DimStyleOverrides.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/Inserts.h"

namespace ravlin {

class TkwDXFDimension : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Flag of FFlags: the text was moved by the user and stands at MiddlePoint.
    static constexpr int32_t FlagUserText = 128;

    TkwDXFDimension();
    ~TkwDXFDimension() override;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 10> XmlFields();
    // "ACAD" only: the header of the DSTYLE overrides.
    bool WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) override;
    void WriteExtDataFooter(TkwCADExtendedData& data) override;
    TkwCADEntities EntType() const override { return ceDimension; }
    TkwDXFEntity* GetDimStyle() const override { return Style(); }
    TkwDXFEntity* GetTextStyle() const override { return TextStyle(); }
    int32_t Flags() const override { return FFlags; }
    void SetFlags(int32_t value) override { FFlags = value; }
    void BeforeFree() override;
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AttachConverter(TkwDXFConverter* converter) override;
    // A generated block is never shared with the copy.
    void AssignEntity(const TkwDXFEntity* source) override;
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;
    // "ACAD" data carry the DSTYLE overrides into the override object.
    void SetExtData(const TkwCADExtendedData& data) override;
    TFPoint GetBasePoint() const override { return {}; }

    TkwDimensionType DimType() const { return TkwDimensionType(FFlags & 7); }

    // The override object, made and based on the style on first use.
    TkwDXFDimensionStyle* Properties();
    TkwDXFDimensionStyle* PropertiesStyle() const { return FStyle.Overrides(); }
    TkwDXFDimensionStyle* Style() const;
    // Re-bases the override object: every override is forgotten.
    void SetStyle(TkwDXFEntity* value);
    void SetStyleLink(std::unique_ptr<TkwLinkObject> link);

    // Variables, through the override object.
    double ArrowSize() { return Properties()->ArrowSize(); }
    void SetArrowSize(double value) { Properties()->SetArrowSize(value); }
    int32_t ArrowType() { return Properties()->ArrowType(); }
    void SetArrowType(uint8_t code) { Properties()->SetArrowType(code); }
    int32_t ArrowTypeL() { return Properties()->ArrowTypeL(); }
    void SetArrowTypeL(uint8_t code) { Properties()->SetArrowTypeL(code); }
    int32_t ArrowType1() { return Properties()->ArrowKind1(); }
    int32_t ArrowType2() { return Properties()->ArrowKind2(); }
    // One end gets its own kind: the ends become separate, a common kind carried over.
    void SetArrowType1(uint8_t code);
    void SetArrowType2(uint8_t code);
    TkwDXFBlock* DIMBLK() { return Properties()->DIMBLK(); }
    TkwDXFBlock* DIMBLK1() { return Properties()->DIMBLK1(); }
    TkwDXFBlock* DIMBLK2() { return Properties()->DIMBLK2(); }
    TkwDXFBlock* DIMLDRBLK() { return Properties()->DIMLDRBLK(); }
    void SetDIMBLK(TkwDXFEntity* block) { Properties()->SetDIMBLK(block); }
    void SetDIMBLK1(TkwDXFEntity* block) { Properties()->SetDIMBLK1(block); }
    void SetDIMBLK2(TkwDXFEntity* block) { Properties()->SetDIMBLK2(block); }
    void SetDIMLDRBLK(TkwDXFEntity* block) { Properties()->SetDIMLDRBLK(block); }
    bool DIMSAH() { return Properties()->DIMSAH(); }
    void SetDIMSAH(bool value) { Properties()->SetDIMSAH(value); }
    bool DIMSD1() { return Properties()->DIMSD1(); }
    void SetDIMSD1(bool value) { Properties()->SetDIMSD1(value); }
    bool DIMSD2() { return Properties()->DIMSD2(); }
    void SetDIMSD2(bool value) { Properties()->SetDIMSD2(value); }
    bool DIMSE1() { return Properties()->DIMSE1(); }
    void SetDIMSE1(bool value) { Properties()->SetDIMSE1(value); }
    bool DIMSE2() { return Properties()->DIMSE2(); }
    void SetDIMSE2(bool value) { Properties()->SetDIMSE2(value); }
    bool DIMTIH() { return Properties()->DIMTIH(); }
    void SetDIMTIH(bool value) { Properties()->SetDIMTIH(value); }
    bool DIMTOH() { return Properties()->DIMTOH(); }
    void SetDIMTOH(bool value) { Properties()->SetDIMTOH(value); }
    TkwColorCAD DIMCLRD() { return Properties()->DIMCLRD(); }
    void SetDIMCLRD(const TkwColorCAD& value) { Properties()->SetDIMCLRD(value); }
    TkwColorCAD DIMCLRE() { return Properties()->DIMCLRE(); }
    void SetDIMCLRE(const TkwColorCAD& value) { Properties()->SetDIMCLRE(value); }
    TkwColorCAD DIMCLRT() { return Properties()->DIMCLRT(); }
    void SetDIMCLRT(const TkwColorCAD& value) { Properties()->SetDIMCLRT(value); }
    double DIMLWD() { return Properties()->DIMLWD(); }
    void SetDIMLWD(double value) { Properties()->SetDIMLWD(value); }
    double DIMLWE() { return Properties()->DIMLWE(); }
    void SetDIMLWE(double value) { Properties()->SetDIMLWE(value); }
    double ExtLineExt() { return Properties()->ExtLineExt(); }
    void SetExtLineExt(double value) { Properties()->SetExtLineExt(value); }
    double ExtLineOffset() { return Properties()->ExtLineOffset(); }
    void SetExtLineOffset(double value) { Properties()->SetExtLineOffset(value); }
    int32_t ForceText() { return Properties()->DIMTIX(); }
    void SetForceText(int32_t value) { Properties()->SetDIMTIX(value); }
    double MeasurementsScale() { return Properties()->DIMLFAC(); }
    void SetMeasurementsScale(double value) { Properties()->SetDIMLFAC(value); }
    int32_t Precision() { return Properties()->DIMDEC(); }
    void SetPrecision(int32_t value) { Properties()->SetDIMDEC(value); }
    int32_t TextAlign() { return Properties()->GetTextAlign(); }
    void SetTextAlign(int32_t value) { Properties()->SetTextAlign(value); }
    double TextHeight() { return Properties()->TextHeight(); }
    void SetTextHeight(double value) { Properties()->SetTextHeight(value); }
    double TextOffset() { return Properties()->TextOffset(); }
    void SetTextOffset(double value) { Properties()->SetTextOffset(value); }
    TkwDimTextPosVert TextPosVert() { return Properties()->TextPosVert(); }
    void SetTextPosVert(TkwDimTextPosVert value) { Properties()->SetTextPosVert(value); }
    double DimScale() { return Properties()->Scale(); }
    void SetDimScale(double value) { Properties()->SetScale(value); }
    TkwDXFEntity* TextStyle() const;
    void SetTextStyle(TkwDXFEntity* value) { Properties()->SetTextStyle(value); }
    // The text style's fixed height, else DIMTXT.
    double EffectiveTextHeight() { return Properties()->EffectiveTextHeight(); }

    // Geometry.
    const TFPoint& ArcDefPoint() const { return FArcDefPoint; }
    void SetArcDefPoint(const TFPoint& value) { FArcDefPoint = value; }
    // The entity measured; nothing once that entity is dropped.
    TkwDXFEntity* Associated() const;
    void SetAssociated(TkwDXFEntity* value);
    const TFPoint& DefPoint() const { return FDefPoint; }
    void SetDefPoint(const TFPoint& value) { FDefPoint = value; }
    const TFPoint& LinDefPoint1() const { return FLinDefPoint1; }
    void SetLinDefPoint1(const TFPoint& value) { FLinDefPoint1 = value; }
    const TFPoint& LinDefPoint2() const { return FLinDefPoint2; }
    void SetLinDefPoint2(const TFPoint& value) { FLinDefPoint2 = value; }
    const TFPoint& MiddlePoint() const { return FMiddlePoint; }
    void SetMiddlePoint(const TFPoint& value) { FMiddlePoint = value; }
    const TFPoint& RadDefPoint() const { return FRadDefPoint; }
    void SetRadDefPoint(const TFPoint& value) { FRadDefPoint = value; }
    const std::string& TextOverride() const { return FTextOverride; }
    void SetTextOverride(std::string_view value) { FTextOverride = value; }
    double TextRotation() const { return FTextRotation; }
    void SetTextRotation(double value) { FTextRotation = value; }
    // The angle of a rotated dimension as read, kept for the writers.
    double Dimangle = 0;

    // No block, or a block this library made.
    bool MustGenerateBlock() const;
    // "*kwDim" and the next number of the database no block holds yet.
    static std::string NewDimensionBlockName(TkwDXFConverter* converter);
    // Fills the dimension's "*kwDim" block; nothing for other types or degenerate points.
    void BuildDimensionBlock(TkwDXFConverter* converter);
    // The measurement as shown: the text override, else the scaled value with DIMDEC places
    // and a decimal comma.
    std::string FormatMeasurement(double value);

private:
    TFPoint FArcDefPoint{};
    TkwDXFEntity* FAssociated = nullptr;
    // The measured entity lives on its own; the dimension only names it.
    TkwDXFConverter* FAssociatedStore = nullptr;
    TkwStoreRef FAssociatedRef;
    TFPoint FDefPoint{};
    int32_t FFlags = 0;
    TFPoint FLinDefPoint1{};
    TFPoint FLinDefPoint2{};
    TFPoint FMiddlePoint{};
    TFPoint FRadDefPoint{};
    std::string FTextOverride;
    double FTextRotation = 0;
    TkwDimStyleOverrides FStyle;
};

// The fit of a dimension whose text stands on its line (types 0, 1 and 128): 1 text and arrows
// inside, 2 text outside, 3 arrows outside, 4 both outside. length is the dimension line,
// hidden the part of it the text covers.
int32_t DimensionFitMode(double length, double arrow, double hidden, double gap);

void RegisterDimensionClasses();

}  // namespace ravlin
