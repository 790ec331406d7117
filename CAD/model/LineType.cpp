/*
 * Keeps a named line type together with the dash pattern it owns, and passes scale, elements and
 * load steps on to that pattern. Elements are added first, ResolveReferences supplies their text
 * styles, and AfterLoad then prepares the pattern for cutting. After ReleaseItems there is no
 * pattern, and methods that add or replace elements must no longer be called.
 */
#include "CAD/model/LineType.h"

#include <cmath>

#include "CAD/model/Converter.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFLineType, TkwDXFPenTableItem, {})

TkwDXFLineType::TkwDXFLineType() : FLines(std::make_unique<TkwLines>()) {}

void TkwDXFLineType::SetLineTypeScale(double value) {
    // The base class receives the value with its sign; only the pattern works with the magnitude.
    TkwDXFPenTableItem::SetLineTypeScale(value);
    if (FLines) FLines->SetScale(std::fabs(value));
}

void TkwDXFLineType::SetName(std::string_view value) {
    std::string name(value);
    // AfterLoad compares the name with upper-case CONTINUOUS exactly, so the spelling has to be
    // settled before it is stored.
    NormalizeLineTypeName(name);
    TkwDXFPenTableItem::SetName(name);
}

void TkwDXFLineType::ReleaseItems() {
    TkwDXFPenTableItem::ReleaseItems();
    FLines.reset();
}

void TkwDXFLineType::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::AfterLoad(converter);
    if (!FLines) return;
    // Cleared before preparing, so no dash of the removed elements stays prepared.
    if (Name() == "CONTINUOUS") FLines->Clear();
    FLines->Loaded(converter);
}

void TkwDXFLineType::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::ResolveReferences(converter);
    if (!FLines) return;
    TkwDXFEntity* styles = converter ? converter->GetSection(csStyles) : nullptr;
    for (int32_t i = 0, n = FLines->ElementsCount(); i < n; ++i) {
        TkwLTypeElement* element = FLines->GetElement(i);
        if (!element->StyleLink) continue;
        element->Style = element->StyleLink->GetObject(styles);
        // The link is used once and dropped, whatever the lookup returned.
        element->StyleLink.reset();
    }
}

void TkwDXFLineType::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFLineType*>(source);
    // A source of another class contributes only its base data. The copied pattern still has to be
    // prepared by AfterLoad.
    if (s && s != this && s->FLines && FLines) FLines->Assign(*s->FLines);
}

void TkwDXFLineType::SetDashPattern(std::span<const double> parts, bool uniform) {
    FLines->Initialize(parts);
    FLines->SetIsUniform(uniform);
}

void TkwDXFLineType::AddDashElement(double dash, double scaleFactor) {
    // The sign decides between dash and gap, so a positive factor keeps the kind: -0.5 with factor
    // 25.4 gives a gap of 12.7.
    FLines->AddTick(dash * scaleFactor);
}

void TkwDXFLineType::AddComplexElement(uint8_t complexType, double dash, double rotation,
                                       double scale, double xOffset, double yOffset,
                                       TkwDXFEntity* style, uint8_t shapeNumber,
                                       std::string_view text, double scaleFactor) {
    auto element = std::make_unique<TkwLTypeElement>();
    element->ComplexType = complexType;
    element->Dash = dash * scaleFactor;
    element->Rotation = rotation;
    // Scale acts as the text height or a factor on it in MakeLTypeOutline, so it is converted like
    // a length.
    element->Scale = scale * scaleFactor;
    element->XOffset = xOffset * scaleFactor;
    element->YOffset = yOffset * scaleFactor;
    // The style is only referenced, not owned, and no link is set, so ResolveReferences leaves it
    // alone.
    element->Style = style;
    element->ShapeNumber = shapeNumber;
    element->Text = text;
    FLines->Add(std::move(element));
}

}  // namespace ravlin
