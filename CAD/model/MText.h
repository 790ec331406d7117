#pragma once
// Multi-line formatted text (MTEXT) and the geometric tolerance frame (TOLERANCE). An MText is
// an insert of a block of its own: its layout cuts the string into runs of single-line text in
// that block, lays them out in lines, and places the block by the attachment point, the
// direction and the rotation. Loading only marks the layout due; it is made when the MText is
// first drawn, asked for its box or its block, so a load lays each MText out once at most. A
// tolerance is an MText laid out as frame cells whose size, text style and gap come from a
// dimension style with overrides of its own.
//
// The block and everything in it belong to the drawing database like every other object; the
// MText names its block and rebuilds it on each load.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/MTextParser.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/OwnPart.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFBlock;
class TkwDXFStyle;

class TkwDXFMText : public TkwDXFInsert {
    KW_DECLARE_OBJECT_CLASS()
public:
    // The attachment of a single-line text turned into an MText: the base line through the
    // insertion point.
    static constexpr uint8_t AlignTextConversion = 10;

    TkwDXFMText();
    ~TkwDXFMText() override;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 4> XmlFields();
    TkwCADEntities EntType() const override { return ceMText; }
    TkwDXFEntity* GetTextStyle() const override;
    void AttachConverter(TkwDXFConverter* converter) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    // Its own load builds its block: a block measuring it only needs it loaded once.
    void LoadBlockForBox(TkwDXFConverter* converter) override;
    TFRect Box() const override;
    TkwDXFEntity* InsertBlock() const override;
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    TkwDXFEntity* DropReference(TkwObject* object) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    std::string EntName() const override { return TkwDXFInsert::EntName() + " " + FText; }
    double GetThickness() const override { return LineWeight(); }
    void SetLWeight(int32_t value) override;
    // A given angle replaces the direction vector.
    void SetAngle(float value) override;

    // Cuts the string into the block and lays it out; cells (cell mode) receive the frame
    // lines. False when no run holds text.
    virtual bool ParseText(TkwDXFConverter* converter, std::vector<TkwDXFEntity*>* cells,
                           uint8_t align, double cellSize, const TkwColorCAD& cellColor);

    uint8_t Align() const { return FAlign; }
    void SetAlign(uint8_t value) { FAlign = value; }
    double Height() const { return FHeight; }
    void SetHeight(double value) { FHeight = value; }
    bool Hyphenation() const { return FHyphenation; }
    void SetHyphenation(bool value) { FHyphenation = value; }
    float LineSpacingFactor() const { return FLineSpacingFactor; }
    void SetLineSpacingFactor(float value) { FLineSpacingFactor = value; }
    uint8_t LineSpacingStyle() const { return FLineSpacingStyle; }
    void SetLineSpacingStyle(uint8_t value) { FLineSpacingStyle = value; }
    // The X direction in world coordinates; unset when the text has none.
    const TFPoint& Point1() const { return FPoint1; }
    void SetPoint1(const TFPoint& value) { FPoint1 = value; }
    bool HasPoint1() const;
    // The same stored value as the line-spacing factor.
    float RectHeight() const { return FLineSpacingFactor; }
    void SetRectHeight(float value) { FLineSpacingFactor = value; }
    float RectWidth() const { return FRectWidth; }
    void SetRectWidth(float value) { FRectWidth = value; }
    TkwDXFStyle* Style() const;
    void SetStyle(TkwDXFEntity* value) { FTextStyleItem.SetItem(value); }
    void SetStyleLink(std::unique_ptr<TkwLinkObject> link) {
        FTextStyleItem.SetLink(std::move(link));
    }
    const std::string& Text() const { return FText; }
    void SetText(std::string_view value) { FText = value; }

    // The block of runs, laid out; null before the first load.
    TkwDXFBlock* OwnBlock() const;
    // Makes the layout a load marked due; the box, block and matrix are current after it.
    void EnsureLayout();
    // True while a load's layout waits to be made.
    bool LayoutDue() const { return FLayout == TLayout::Due; }

protected:
    // Cuts, lays out and places the block: what a due layout runs.
    virtual void LayOut(TkwDXFConverter* converter);
    // Made on first use: in the database when there is one.
    TkwDXFBlock* EnsureBlock(TkwDXFConverter* converter);
    // Drops the runs and lines of the block.
    void EmptyBlock();
    // Loads the block and places it; the box follows.
    void PlaceBlock(TkwDXFConverter* converter);

private:
    uint8_t FAlign = 1;
    double FHeight = 0;
    bool FHyphenation = false;
    float FLineSpacingFactor = 1;
    uint8_t FLineSpacingStyle = 1;
    TFPoint FPoint1;
    float FRectWidth = 0;
    TkwTableItem FTextStyleItem;
    std::string FText;
    TkwOwnPart<TkwDXFBlock> FOwnBlock;
    enum class TLayout : uint8_t { NotLoaded, Due, Made };
    TLayout FLayout = TLayout::NotLoaded;
    TkwDXFConverter* FLayoutConverter = nullptr;
};

// Frame size, text style and gap from a dimension style; the gap and the overall scale may be
// overridden per tolerance.
class TkwDXFTolerance : public TkwDXFMText {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFTolerance();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    std::array<TkwXmlField, 2> XmlFields();
    bool WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) override;
    void WriteExtDataFooter(TkwCADExtendedData& data) override;
    TkwCADEntities EntType() const override { return ceTolerance; }
    TkwDXFEntity* GetDimStyle() const override { return FDimStyleItem.Item(); }
    void BeforeFree() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;
    // The frame stands above the insertion point by its height.
    TFPoint GetBasePoint() const override;
    bool ParseText(TkwDXFConverter* converter, std::vector<TkwDXFEntity*>* cells, uint8_t align,
                   double cellSize, const TkwColorCAD& cellColor) override;

    const TkwColorCAD& DimlineColor() const { return FDimlineColor; }
    void SetDimlineColor(const TkwColorCAD& value) { FDimlineColor = value; }
    TkwDXFEntity* DimStyle() const { return FDimStyleItem.Item(); }
    void SetDimStyle(TkwDXFEntity* value) { FDimStyleItem.SetItem(value); }
    void SetDimStyleLink(std::unique_ptr<TkwLinkObject> link) {
        FDimStyleItem.SetLink(std::move(link));
    }
    // 1 when not overridden.
    float DimScaleOverall() const;
    void SetDimScaleOverall(float value) { FDimScaleOverall = value; }
    bool HasDimScaleOverall() const { return FDimScaleOverall.has_value(); }
    // The override, else the dimension style's gap, else 0.
    double GAP() const;
    // A value within 1e-6 of 0 removes the override.
    void SetGAP(double value);
    bool HasGAP() const { return FGAP.has_value(); }
    // The overall scale override, else the style's DIMSCALE; 0 reads as 1.
    double ScaleFactor() const;

protected:
    // The frame is built at the overall scale; the insert keeps its own scale.
    void LayOut(TkwDXFConverter* converter) override;

private:
    TkwColorCAD FDimlineColor;
    TkwTableItem FDimStyleItem;
    std::optional<double> FDimScaleOverall;
    std::optional<double> FGAP;
};

void RegisterMTextClasses();

}  // namespace ravlin
