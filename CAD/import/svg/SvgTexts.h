#pragma once
// The text element of the SVG model: a run of text at a position, or with a position and an
// offset per character. It becomes texts of the database in the fill colour, with the glyph
// outlines as polylines when the stroke is painted in another colour.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgShapes.h"

namespace ravlin {

class TkwDXFStyle;

class TkwSVGText : public TkwSVGPoint {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGText();

    TsvgEntity GetSVGType() const override { return svgText; }
    int32_t PropertiesKind() const override { return 2; }
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;
    // A text is not filled: its fill colour is the text's colour.
    void AddEntityFill(TkwDXFEntity*) override {}
    void AddEntitiesFill(const std::vector<TkwDXFEntity*>&) override {}

    const std::string& Text() const { return FText; }
    void SetText(std::string_view value) { FText = value; }
    double DX() const { return OptionalPointCoord(FDPoint, 0); }
    void SetDX(double value) { SetOptionalPointCoord(FDPoint, 0, value); }
    double DY() const { return OptionalPointCoord(FDPoint, 1); }
    void SetDY(double value) { SetOptionalPointCoord(FDPoint, 1, value); }
    TFPoint PointD() const { return OptionalPointToFPoint(FDPoint); }
    void SetPointD(const TFPoint& value) { SetOptionalPoint(FDPoint, {value.X, value.Y}); }
    // Per-character positions and offsets; empty when the text has none.
    const std::vector<TFPoint>& Points1() const { return FPoints1; }
    void SetPoints1(std::vector<TFPoint> value) { FPoints1 = std::move(value); }
    const std::vector<TFPoint>& PointsD() const { return FPointsD; }
    void SetPointsD(std::vector<TFPoint> value) { FPointsD = std::move(value); }
    // The text height the font size gives, and the size a height gives.
    double FontHeight() const;
    void SetFontHeight(double value);

    // The style the texts are drawn with, made in the database when it has none of the name.
    TkwDXFStyle* GetSvgTextStyle();
    // The font name with "_" and a letter for each style the texts take (bold B, italic I,
    // underline U, strike-out S, condensed C, upward U, downward D).
    std::string TextStyleName() const;

private:
    struct Piece;
    void AddTextPiece(std::string_view text, const TFPoint& at, TFRect& box,
                      std::vector<Piece>& pieces);

    std::optional<TF2DPoint> FDPoint;
    std::string FText;
    std::vector<TFPoint> FPoints1, FPointsD;
};

// Text set along the path it names: each character's outline placed and turned along the path,
// as far as the path goes.
class TkwSVGTextPath : public TkwSVGLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwSVGTextPath() : TkwSVGLink(2) {}

    TsvgEntity GetSVGType() const override { return svgTextPath; }
    int32_t PropertiesKind() const override { return 2; }
    void BuildEntities() override;
    void AssignEntity(const TkwDXFEntity* source) override;
    void SetSVGExtDataItem(int16_t code, const TkwExtData& item) override;

    const std::string& Text() const { return FText; }
    void SetText(std::string_view value) { FText = value; }
    double FontHeight() const;

private:
    TkwDXFStyle* GetPathTextStyle();

    std::string FText;
};

// The text as drawn: trimmed, numeric references as drawing escapes, named references as their
// characters.
std::string NormalizeSvgText(std::string_view text);

}  // namespace ravlin
