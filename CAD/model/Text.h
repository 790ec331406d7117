#pragma once
// The single-line text (TEXT), base of attribute definitions, attributes and shapes: its
// string, alignment points, justification, named style and its own height, width factor,
// slant, mirroring and font. Once loaded it holds the string in the forms its font draws and
// its layout: the matrix from text units to world, the start point and the world box.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/ExtFont.h"
#include "CAD/base/MTextParser.h"
#include "CAD/base/ShxFont.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/ReferenceHolders.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

struct TkwXmlField;

class TkwDXFMText;
class TkwDXFStyle;
class TkwSHXFontList;
struct TkwTextLine;

class TkwDXFText : public TkwDXFCustomVertex {
    KW_DECLARE_OBJECT_CLASS()
public:
    // X and Y of a second alignment point a file did not give (a Single value, exactly).
    static constexpr double UnsetCoordinate = -93823560581120.0;
    static constexpr uint8_t GenBackward = 2;
    static constexpr uint8_t GenUpsideDown = 4;

    TkwDXFText();
    ~TkwDXFText() override;

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    TFRect Box() const override { return FBox; }
    TkwCADEntities EntType() const override { return ceText; }
    TFPoint Extrusion() const override;
    void SetExtrusion(const TFPoint& value) override;
    TkwDXFEntity* GetTextStyle() const override;
    double LineWeight() const override { return FLineWeight; }
    void SetLineWeight(double value) override { FLineWeight = value; }
    uint8_t GetInternalFlags() const override { return FInternalFlags; }
    void SetInternalFlags(uint8_t value) override { FInternalFlags = value; }
    int32_t IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc) override;
    void BeforeFree() override;
    void ReleaseItems() override;
    TkwDXFEntity* DropReference(TkwObject* object) override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void SetColorCAD(const TkwColorCAD& value) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    std::string EntName() const override { return TkwDXFCustomVertex::EntName() + " " + FText; }
    double GetThickness() const override { return FLineWeight; }
    bool IsOnePixelOptimisationValid() const override { return !GetIsEmpty() && Scale() != 0; }
    void SetExtData(const TkwCADExtendedData& data) override { SetExtDataHyperLink(data); }
    // A reader's code in hundredths of a millimetre, taken only while no weight is set.
    void SetLWeight(int32_t value) override;

    // The SHX font the text names itself: its own font name with ".shx", none for TrueType.
    virtual std::string GetSHXFont() const;
    virtual bool GetIsEmpty() const;
    // Aligns a box of the given size: the base point, and the start offset adjusted.
    void GetBase(double width, double height, TFPoint& base, TFPoint& start);

    // ----- what the readers and the XML set
    const std::string& Text() const { return FText; }
    // Special-character codes are converted; the Unicode form is forgotten.
    void SetText(std::string_view value);
    const TFPoint& Point1() const { return FPoint1; }
    void SetPoint1(const TFPoint& value) { FPoint1 = value; }
    bool HasPoint1() const { return FPoint1.X != UnsetCoordinate && FPoint1.Y != UnsetCoordinate; }
    float Rotation() const { return FRotation; }
    void SetRotation(float value) { FRotation = value; }
    // Height, width factor and slant keep single precision, as the file formats do.
    double Height() const { return FHeight; }
    void SetHeight(double value) { FHeight = static_cast<float>(value); }
    double Scale() const { return FWidthFactor; }
    void SetScale(double value) { FWidthFactor = static_cast<float>(value); }
    float XScale() const { return FWidthFactor; }
    void SetXScale(float value) { FWidthFactor = value; }
    float ObliqueAngle() const { return FObliqueAngle; }
    // Reduced to 0 <= a < 180; a right angle is no slant.
    void SetObliqueAngle(double value);
    uint8_t HAlign() const { return FHAlign; }
    void SetHAlign(uint8_t value) { FHAlign = value; }
    uint8_t VAlign() const { return FVAlign; }
    void SetVAlign(uint8_t value) { FVAlign = value; }
    uint8_t Generation() const { return uint8_t(2 * Backward() + 4 * UpsideDown()); }
    void SetGeneration(uint8_t value) { FTextGenFlags = value; }
    bool Backward() const { return (FTextGenFlags & GenBackward) != 0; }
    void SetBackward(bool value) { SetGenBit(GenBackward, value); }
    // The text's own flag, or its named style's.
    bool UpsideDown() const;
    void SetUpsideDown(bool value) { SetGenBit(GenUpsideDown, value); }
    TkwDXFStyle* Style() const;
    // Through the change notice: the style's slant, width factor and fixed height follow.
    void SetStyle(TkwDXFEntity* value);
    // Without the change notice, so that values read from the file stay.
    void SetStyleQuiet(TkwDXFEntity* value);
    void SetStyleLink(std::unique_ptr<TkwLinkObject> link) {
        FTextStyleItem.SetLink(std::move(link));
    }
    void ApplyStyle(TkwDXFStyle* style);
    void AssignStyle(TkwDXFStyle* style);
    void SetStyleAndFont(TkwDXFStyle* style);
    // A font file or face given to the text itself.
    void SetFontFromName(std::string_view name);
    void SetWindowsFontName(std::string_view name);
    void SetSHXFontName(std::string_view name);
    // The face for TrueType text or the SHX file name without extension.
    const std::string& PropertiesFontName() const { return FFontName; }
    std::string FontName() const;
    const TmvExtFont& Font() const { return FFont; }
    TmvExtFont& Font() { return FFont; }

    bool WinFont() const { return InternalFlags().Contains(itfWinFont); }
    void SetWinFont(bool value) { SetFlag(itfWinFont, value); }
    bool IsSHXFont() const { return !WinFont(); }
    void SetIsSHXFont(bool value) { SetWinFont(!value); }
    bool InsideMText() const { return InternalFlags().Contains(itfInsideMText); }
    void SetInsideMText(bool value) { SetFlag(itfInsideMText, value); }
    bool UseDefaultFont() const { return InternalFlags().Contains(itfUseDefaultFont); }
    void SetUseDefaultFont(bool value) { SetFlag(itfUseDefaultFont, value); }

    // ----- what loading gives
    const std::u16string& UnicodeText() const { return FUnicodeText; }
    bool IsUnicodeText() const { return !FUnicodeText.empty(); }
    const std::u16string& SHXText() const { return FSHXText; }
    const std::u16string& SHXUnicodeText() const { return FSHXUnicodeText; }
    const std::string& SHXMap() const { return FSHXMap; }
    const TFPoint& StartPoint() const { return FStartPoint; }
    const TFMatrix& GetMatrix() const { return FMatrix; }
    const TFMatrix& SHXMatrix() const { return FMatrix; }

    // The layout record a run of multi-line text lends the text for its load: the text reads
    // its non-breaking spaces there and writes its metrics back. Given back before the record
    // goes.
    TkwTextParse* TextParse() const { return FTextParse; }
    void LendTextParse(TkwTextParse* parse) { FTextParse = parse; }
    void ReleaseTextParse() { FTextParse = nullptr; }
    // The MText that draws a text holding underline or overline codes; null otherwise.
    TkwDXFMText* MText() const { return FRare ? FRare->MText : nullptr; }

    // SHX glyph strokes in font units, with their metrics; false when no SHX font draws them.
    bool GetSHXLines(TkwSHXFontList& fonts, int32_t codePage, TkwSHXStrokeList& strokes,
                     TkwFontParams& metrics) const;
    // The SHX glyphs in world coordinates, through the given matrix after the text's own:
    // as point lists, or as rounded device points with a count per part. Nothing without a
    // list to fill.
    void GetSHXLinesEx(TkwSHXFontList& fonts, std::vector<std::vector<TFPoint>>* parts,
                       const TFMatrix* matrix, std::vector<TPoint>* points,
                       std::vector<int32_t>* counts, int32_t codePage, int32_t circleParts) const;

    // A height of 0 or less takes the drawing's text size; no style takes STANDARD.
    void ApplyDrawingDefaults(TkwDXFConverter* converter);
    // A TrueType text both backward and upside down turns round instead.
    void NormalizeMirroredRotation();

protected:
    // The attributes of a text, the string among them when asked.
    int32_t SaveTextXml(TkwNode* node, TkwXMLModes mode, bool withText);
    std::array<TkwXmlField, 6> XmlFields(bool withText = true);
    // The text as its fonts see it, from the entity's state.
    TkwTextLine MakeLine(TkwDXFConverter* converter) const;
    // Shapes convert each character to the ANSI code page by itself.
    virtual bool CharByCharAnsi() const { return false; }
    void DecodeText(TkwDXFConverter* converter, bool parsePercent, TkwSHXFont* bigFont);
    void ClearForms();

    TFRect FBox = EmptyFRect();
    TFMatrix FMatrix{};
    TFPoint FStartPoint{};
    std::u16string FSHXText;
    std::u16string FSHXUnicodeText;
    std::string FSHXMap;
    std::u16string FUnicodeText;
    std::string FText;
    std::string FFontName{"Arial"};
    TmvExtFont FFont;

private:
    // What few texts have, apart, so that the others carry no room for it.
    struct TkwTextRare {
        TFPoint Extrusion{0, 0, 1};
        TkwDXFMText* MText = nullptr;
        // The MText in the text's own store, when it is kept there.
        TkwStoreRef MTextRef;
    };
    TkwTextRare& MakeRare();

    void SetGenBit(uint8_t bit, bool on) {
        FTextGenFlags = uint8_t(on ? (FTextGenFlags | bit) : (FTextGenFlags & ~bit));
    }
    TkwInternalTextFlags InternalFlags() const {
        return TkwInternalTextFlags::FromBits(FInternalFlags);
    }
    void SetFlag(TkwInternalTextFlag flag, bool on) {
        TkwInternalTextFlags flags = InternalFlags();
        if (on)
            flags.Include(flag);
        else
            flags.Exclude(flag);
        FInternalFlags = uint8_t(flags.Bits());
    }
    void StyleChanged();
    // Underline and overline codes are drawn by an MText made of the text.
    void ConvertToMText(TkwDXFConverter* converter);
    void DropMText();

    std::unique_ptr<TkwTextRare> FRare;
    TkwTextParse* FTextParse = nullptr;  // lent, while an MText loads the text
    TFPoint FPoint1{};
    TkwTableItem FTextStyleItem;
    double FLineWeight = 0;
    float FRotation = 0;
    float FHeight = 0;
    float FWidthFactor = 1;
    float FObliqueAngle = 0;
    // The small fields last, together, so that no padding comes between them.
    uint8_t FHAlign = 0;
    uint8_t FVAlign = 0;
    uint8_t FTextGenFlags = 0;
    // The bits of TkwInternalTextFlags: all a text ever sets fit in the byte.
    uint8_t FInternalFlags = uint8_t(TkwInternalTextFlags{itfWinFont}.Bits());
};

}  // namespace ravlin
