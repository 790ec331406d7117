#pragma once
// The presentation properties an SVG element states itself, with the mask of those it states.
// Four classes store four different selections, so that a shape carries no font fields and a
// text no dash fields; a property a class does not store reads its default and drops writes.
#include <cstdint>
#include <memory>
#include <string>

#include "CAD/base/Colors.h"
#include "CAD/base/Enums.h"
#include "platform/core/Set.h"

namespace ravlin {

class TkwCADStyleFill;
class TkwDXFEntity;

// Element n is bit n of the mask.
enum TkwPropertiesMask : uint8_t {
    pmDisplay,
    pmFillColor,
    pmFillRule,
    pmFillOpacity,
    pmTextAnchor,
    pmFontFamily,
    pmFontStyles,
    pmFontVariant,
    pmFontWeight,
    pmFontStretch,
    pmFontSize,
    pmStrokeColor,
    pmStrokeWidth,
    pmStrokeLineCap,
    pmStrokeLineJoin,
    pmVectorEffect,
    pmStrokeMiterlimit,
    pmStrokeDashArray,
    pmStrokeDashOffset,
    pmStrokeOpacity,
    pmVisibility,
    pmOpacity,
    pmTextDecoration
};
using TkwPropertiesMasks = platform::Set<TkwPropertiesMask>;

// Colour words of the sets besides RGB: no paint, by layer and by block.
inline constexpr uint32_t clSvgNone = ColorValueForeground;
inline constexpr uint32_t clSvgByLayer = ColorValueByLayer;
inline constexpr uint32_t clSvgByBlock = ColorValueByBlock;

// A plain paint, or a gradient or pattern of the database (not owned) when IsStyle is set.
struct TkwFillColor {
    bool IsStyle = false;
    uint32_t Color = 0;
    const TkwCADStyleFill* Style = nullptr;
    bool operator==(const TkwFillColor&) const = default;
};

class TsvgPropertiesBase {
public:
    TsvgPropertiesBase() = default;
    TsvgPropertiesBase(const TsvgPropertiesBase&) = delete;
    TsvgPropertiesBase& operator=(const TsvgPropertiesBase&) = delete;
    virtual ~TsvgPropertiesBase() = default;

    // Every set stores these.
    uint8_t Display() const { return FDisplay; }
    void SetDisplay(uint8_t value) { FDisplay = value & 0x1F; }
    float FontSize() const { return FFontSize; }
    void SetFontSize(float value) { FFontSize = value; }
    float Opacity() const { return FOpacity; }
    void SetOpacity(float value) { FOpacity = value; }
    uint8_t VectorEffect() const { return FVectorEffect; }
    void SetVectorEffect(uint8_t value) { FVectorEffect = value & 1; }
    uint8_t Visibility() const { return FVisibility; }
    void SetVisibility(uint8_t value) { FVisibility = value; }
    TkwPropertiesMasks Mask() const { return FMask; }
    // Only what the class stores can be marked stated.
    void SetMask(TkwPropertiesMasks value) { FMask = value * SupportedMask(); }

    // The others, with their defaults here.
    virtual TkwFillColor FillColor() const { return {}; }
    virtual void SetFillColor(const TkwFillColor&) {}
    virtual float FillOpacity() const { return 1.0f; }
    virtual void SetFillOpacity(float) {}
    virtual uint8_t FillRule() const { return 0; }
    virtual void SetFillRule(uint8_t) {}
    virtual std::string FontFamily() const;
    virtual void SetFontFamily(const std::string&) {}
    virtual uint8_t FontStretch() const { return 0; }
    virtual void SetFontStretch(uint8_t) {}
    virtual TmvFontStyles FontStyles() const { return {}; }
    virtual void SetFontStyles(TmvFontStyles) {}
    virtual uint8_t FontVariant() const { return 0; }
    virtual void SetFontVariant(uint8_t) {}
    virtual float FontWeight() const { return 0.0f; }
    virtual void SetFontWeight(float) {}
    virtual TkwPropertiesMasks SupportedMask() const;
    virtual uint32_t StrokeColor() const { return clSvgNone; }
    virtual void SetStrokeColor(uint32_t) {}
    // A line type of the database, not owned; null is solid.
    virtual TkwDXFEntity* StrokeDashArray() const { return nullptr; }
    virtual void SetStrokeDashArray(TkwDXFEntity*) {}
    virtual float StrokeDashOffset() const { return 0.0f; }
    virtual void SetStrokeDashOffset(float) {}
    virtual uint8_t StrokeLineCap() const { return 0; }
    virtual void SetStrokeLineCap(uint8_t) {}
    virtual uint8_t StrokeLineJoin() const { return 0; }
    virtual void SetStrokeLineJoin(uint8_t) {}
    virtual float StrokeMiterlimit() const { return 4.0f; }
    virtual void SetStrokeMiterlimit(float) {}
    virtual float StrokeOpacity() const { return 1.0f; }
    virtual void SetStrokeOpacity(float) {}
    virtual double StrokeWidth() const { return 1.0; }
    virtual void SetStrokeWidth(double) {}
    virtual uint8_t TextAnchor() const { return 0; }
    virtual void SetTextAnchor(uint8_t) {}
    virtual uint8_t TextDecoration() const { return 0; }
    virtual void SetTextDecoration(uint8_t) {}

    // A new set of the same class with the defaults.
    virtual std::unique_ptr<TsvgPropertiesBase> Create() const;
    // Layer by layer: each class copies its own fields only from a source of its kind; the
    // mask always comes along as it is.
    virtual void Assign(const TsvgPropertiesBase& source);

private:
    uint8_t FDisplay = 0;
    float FFontSize = 12.0f;
    TkwPropertiesMasks FMask;
    float FOpacity = 1.0f;
    uint8_t FVectorEffect = 0;
    uint8_t FVisibility = 0;
};

// What shapes, images and use references store.
class TsvgPropertiesPenBrush : public TsvgPropertiesBase {
public:
    TkwFillColor FillColor() const override { return FFillColor; }
    void SetFillColor(const TkwFillColor& value) override { FFillColor = value; }
    float FillOpacity() const override { return FFillOpacity; }
    void SetFillOpacity(float value) override { FFillOpacity = value; }
    TkwPropertiesMasks SupportedMask() const override;
    uint32_t StrokeColor() const override { return FStrokeColor; }
    void SetStrokeColor(uint32_t value) override { FStrokeColor = value; }
    TkwDXFEntity* StrokeDashArray() const override { return FStrokeDashArray; }
    void SetStrokeDashArray(TkwDXFEntity* value) override { FStrokeDashArray = value; }
    float StrokeDashOffset() const override { return FStrokeDashOffset; }
    void SetStrokeDashOffset(float value) override { FStrokeDashOffset = value; }
    uint8_t StrokeLineCap() const override { return FStrokeLineCap; }
    void SetStrokeLineCap(uint8_t value) override { FStrokeLineCap = value; }
    uint8_t StrokeLineJoin() const override { return FStrokeLineJoin; }
    void SetStrokeLineJoin(uint8_t value) override { FStrokeLineJoin = value; }
    double StrokeWidth() const override { return FStrokeWidth; }
    void SetStrokeWidth(double value) override { FStrokeWidth = value; }
    std::unique_ptr<TsvgPropertiesBase> Create() const override;
    void Assign(const TsvgPropertiesBase& source) override;

private:
    TkwFillColor FFillColor;
    float FFillOpacity = 1.0f;
    uint32_t FStrokeColor = clSvgNone;
    TkwDXFEntity* FStrokeDashArray = nullptr;
    float FStrokeDashOffset = 0.0f;
    uint8_t FStrokeLineCap = 0;
    uint8_t FStrokeLineJoin = 0;
    double FStrokeWidth = 1.0;
};

// The font fields the full set and the text set share.
struct TsvgFontFields {
    std::string Family = "Arial";
    uint8_t Stretch = 0;
    TmvFontStyles Styles;
    uint8_t Variant = 0;
    float Weight = 0.0f;
    uint8_t Anchor = 0;
    uint8_t Decoration = 0;
};

// Stores the font fields over the set it extends.
template <class Base>
class TsvgFontLayer : public Base {
public:
    std::string FontFamily() const override { return FFont.Family; }
    void SetFontFamily(const std::string& value) override { FFont.Family = value; }
    uint8_t FontStretch() const override { return FFont.Stretch; }
    void SetFontStretch(uint8_t value) override { FFont.Stretch = value; }
    TmvFontStyles FontStyles() const override { return FFont.Styles; }
    void SetFontStyles(TmvFontStyles value) override { FFont.Styles = value; }
    uint8_t FontVariant() const override { return FFont.Variant; }
    void SetFontVariant(uint8_t value) override { FFont.Variant = value; }
    float FontWeight() const override { return FFont.Weight; }
    void SetFontWeight(float value) override { FFont.Weight = value; }
    uint8_t TextAnchor() const override { return FFont.Anchor; }
    void SetTextAnchor(uint8_t value) override { FFont.Anchor = value; }
    uint8_t TextDecoration() const override { return FFont.Decoration; }
    void SetTextDecoration(uint8_t value) override { FFont.Decoration = value; }

protected:
    TsvgFontFields FFont;
};

// Containers, groups, polylines and links.
class TsvgProperties : public TsvgFontLayer<TsvgPropertiesPenBrush> {
public:
    TkwPropertiesMasks SupportedMask() const override;
    std::unique_ptr<TsvgPropertiesBase> Create() const override;
    void Assign(const TsvgPropertiesBase& source) override;
};

// Texts: a fill and a plain stroke besides the font.
class TsvgPropertiesFont : public TsvgFontLayer<TsvgPropertiesBase> {
public:
    TkwFillColor FillColor() const override { return FFillColor; }
    void SetFillColor(const TkwFillColor& value) override { FFillColor = value; }
    TkwPropertiesMasks SupportedMask() const override;
    uint32_t StrokeColor() const override { return FStrokeColor; }
    void SetStrokeColor(uint32_t value) override { FStrokeColor = value; }
    double StrokeWidth() const override { return FStrokeWidth; }
    void SetStrokeWidth(double value) override { FStrokeWidth = value; }
    std::unique_ptr<TsvgPropertiesBase> Create() const override;
    void Assign(const TsvgPropertiesBase& source) override;

private:
    TkwFillColor FFillColor;
    uint32_t FStrokeColor = clSvgNone;
    double FStrokeWidth = 1.0;
};

// The set an element of the kind gets: 1 pen and brush, 2 font, anything else the full set.
std::unique_ptr<TsvgPropertiesBase> CreateSvgProperties(int32_t kind);

}  // namespace ravlin
