#pragma once
// The drawing's current settings for new entities: layer, line type, colour, line weight, text
// style and size, dimension style and dimension settings, point display and fillet radius. The
// object keeps almost nothing itself: it reads and writes the header variables of its drawing,
// keeps the current dimension style in step with the dimension settings, and announces every
// change through OnBeforeChange and OnAfterChange.
#include <array>
#include <cstdint>
#include <string>

#include "CAD/model/HeaderSection.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFImageEnt;

class TkwDXFEntitySample : public TkwDXFEntitySampleCustom {
    KW_DECLARE_OBJECT_CLASS()
public:
    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    // "LineTypeScale" and "Layer"; a layer that cannot be had answers -1.
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    void AfterLoad(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // Every setter but SetBackGroundImage does nothing without a drawing.
    TkwColorCAD ColorCAD() const override;
    void SetColorCAD(const TkwColorCAD& value) override;
    // A frozen layer does not become current.
    TkwDXFEntity* Layer() const override;
    void SetLayer(TkwDXFEntity* value) override;
    TkwDXFEntity* LineType() const override;
    void SetLineType(TkwDXFEntity* value) override;
    double LineTypeScale() const override;
    void SetLineTypeScale(double value) override;
    double LineWeight() const override;
    void SetLineWeight(double value) override;

    TkwDXFEntity* TextStyle() const;
    void SetTextStyle(TkwDXFEntity* value);
    double FontHeight() const;
    void SetFontHeight(double value);
    // The current text style's font, else its primary font file without extension, else the
    // library's default SHX font ("Arial" when none is set).
    std::string FontName() const;
    double TextRotation() const { return FTextRotation; }
    void SetTextRotation(double value);
    TkwDXFImageEnt* BackGroundImage() const { return FBackGroundImage; }
    void SetBackGroundImage(TkwDXFImageEnt* value);
    double FilletRadius() const;
    void SetFilletRadius(double value);
    double BevelSize() const { return FilletRadius(); }
    void SetBevelSize(double value) { SetFilletRadius(value); }
    int32_t PointDisplayMode() const;
    void SetPointDisplayMode(int32_t value);
    double PointDisplaySize() const;
    void SetPointDisplaySize(double value);

    // Dimension settings: each setter also writes the current dimension style.
    TkwDXFEntity* DimStyle() const;
    // Makes the style current and takes all its settings.
    void SetDimStyle(TkwDXFEntity* value);
    double ArrowSize() const;
    void SetArrowSize(double value);
    // The current dimension style's text height where it has one.
    double DimTextHeight() const;
    void SetDimTextHeight(double value);
    double DimTextOffset() const;
    void SetDimTextOffset(double value);
    uint8_t DimTextPosVert() const;
    void SetDimTextPosVert(uint8_t value);
    TkwColorCAD DimTextColor() const;
    void SetDimTextColor(const TkwColorCAD& value);
    // 0 text inside horizontal, 1 aligned with the line, 2 outside horizontal.
    int32_t DimTextAlign() const;
    void SetDimTextAlign(int32_t value);
    int32_t DimForceText() const;
    void SetDimForceText(int32_t value);
    int32_t DimPrecision() const;
    void SetDimPrecision(int32_t value);
    double DimScale() const;
    void SetDimScale(double value);
    double DimLFac() const;
    void SetDimLFac(double value);
    double DimExtLineExt() const;
    void SetDimExtLineExt(double value);
    double DimExtLineOffset() const;
    void SetDimExtLineOffset(double value);
    // Arrow kinds -1 to 20; a kind that has a block gets it in BLOCKS when it is missing.
    int8_t DimBlk1() const;
    void SetDimBlk1(int32_t value);
    int8_t DimBlk2() const;
    void SetDimBlk2(int32_t value);
    int8_t DimLrBlk() const;
    void SetDimLrBlk(int32_t value);

private:
    const TkwHeadVarStruct& Head() const { return HeadVarStruct(); }
    TkwDXFEntity* TableEntry(TConvSection section, const std::string& name) const;
    // Runs change between the two events; nothing without a drawing.
    template <class F>
    void Change(TkwPropertyType kind, F change);
    // Writes the dimension settings into the current dimension style.
    template <class F>
    void Mirror(F apply);
    // Checks the kind and makes sure its block exists; false without a drawing.
    bool PrepareArrow(int32_t& value);

    TkwDXFImageEnt* FBackGroundImage = nullptr;
    double FTextRotation = 0;
};

}  // namespace ravlin
