/*
 * Fixes which property bits each of the four sets can mark as stated, and how a set is created and
 * copied. The masks build on one another as the classes do, and SetMask in the base class cuts a
 * value down to SupportedMask, so a mask constant and the fields of its class must change
 * together. Assign runs the base class first and then adds the fields of each layer the source
 * shares.
 */
#include "CAD/import/svg/SvgProperties.h"

namespace ravlin {

namespace {

// Bits 0, 10, 15, 20 and 21: display, font size, vector effect, visibility and opacity, which the
// base class stores. Bits 2, 16 and 19 (fill rule, miter limit, stroke opacity) are in none of the
// four masks, so SetMask drops them.
constexpr uint64_t kBaseMask = 0x308401;
constexpr uint64_t kPenBrushMask = kBaseMask | 0x6780A;
constexpr uint64_t kFullMask = kPenBrushMask | 0x4007F0;
constexpr uint64_t kFontMask = kBaseMask | 0x401FF2;

}  // namespace

std::string TsvgPropertiesBase::FontFamily() const {
    return "Arial";
}

TkwPropertiesMasks TsvgPropertiesBase::SupportedMask() const {
    return TkwPropertiesMasks::FromBits(kBaseMask);
}

std::unique_ptr<TsvgPropertiesBase> TsvgPropertiesBase::Create() const {
    return std::make_unique<TsvgPropertiesBase>();
}

void TsvgPropertiesBase::Assign(const TsvgPropertiesBase& source) {
    // The mask as it stands, not through the mask write: a target of another class may carry
    // bits it does not store, whose reads then give its own defaults.
    FMask = source.FMask;
    FDisplay = source.FDisplay;
    FVisibility = source.FVisibility;
    FFontSize = source.FFontSize;
    FVectorEffect = source.FVectorEffect;
    FOpacity = source.FOpacity;
}

TkwPropertiesMasks TsvgPropertiesPenBrush::SupportedMask() const {
    return TkwPropertiesMasks::FromBits(kPenBrushMask);
}

std::unique_ptr<TsvgPropertiesBase> TsvgPropertiesPenBrush::Create() const {
    return std::make_unique<TsvgPropertiesPenBrush>();
}

void TsvgPropertiesPenBrush::Assign(const TsvgPropertiesBase& source) {
    TsvgPropertiesBase::Assign(source);
    // The cast also accepts the full set, which derives from this class. A text set fails it, and
    // the target then keeps its own fill and stroke.
    const auto* s = dynamic_cast<const TsvgPropertiesPenBrush*>(&source);
    if (!s) return;
    FFillColor = s->FFillColor;
    FFillOpacity = s->FFillOpacity;
    FStrokeColor = s->FStrokeColor;
    FStrokeDashArray = s->FStrokeDashArray;
    FStrokeDashOffset = s->FStrokeDashOffset;
    FStrokeLineCap = s->FStrokeLineCap;
    FStrokeLineJoin = s->FStrokeLineJoin;
    FStrokeWidth = s->FStrokeWidth;
}

TkwPropertiesMasks TsvgProperties::SupportedMask() const {
    return TkwPropertiesMasks::FromBits(kFullMask);
}

std::unique_ptr<TsvgPropertiesBase> TsvgProperties::Create() const {
    return std::make_unique<TsvgProperties>();
}

void TsvgProperties::Assign(const TsvgPropertiesBase& source) {
    TsvgPropertiesPenBrush::Assign(source);
    // The font fields come only from another full set; a text set holds the same fields but is no
    // TsvgProperties.
    if (const auto* s = dynamic_cast<const TsvgProperties*>(&source)) FFont = s->FFont;
}

TkwPropertiesMasks TsvgPropertiesFont::SupportedMask() const {
    return TkwPropertiesMasks::FromBits(kFontMask);
}

std::unique_ptr<TsvgPropertiesBase> TsvgPropertiesFont::Create() const {
    return std::make_unique<TsvgPropertiesFont>();
}

void TsvgPropertiesFont::Assign(const TsvgPropertiesBase& source) {
    TsvgPropertiesBase::Assign(source);
    const auto* s = dynamic_cast<const TsvgPropertiesFont*>(&source);
    if (!s) return;
    FFillColor = s->FFillColor;
    FStrokeColor = s->FStrokeColor;
    FStrokeWidth = s->FStrokeWidth;
    FFont = s->FFont;
}

std::unique_ptr<TsvgPropertiesBase> CreateSvgProperties(int32_t kind) {
    switch (kind) {
        case 1:
            return std::make_unique<TsvgPropertiesPenBrush>();
        case 2:
            return std::make_unique<TsvgPropertiesFont>();
        default:
            return std::make_unique<TsvgProperties>();
    }
}

}  // namespace ravlin
